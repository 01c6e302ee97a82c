# Instances: creation with given and generated names, deletion, renames
# and remodels, fast series ended by cleanup, listings in every order, the
# attribute subcommands, the argument checks and the extension.
icdb_scale 1
cd $env(ZORVEX_TEST_DATA)/quaddle
t icinstance number
t icinstance add CELL
t icinstance get
t icdb_load place.lib place.ckt
t icdb_rows place.blk
t icinstance
t icinstance exists -help
t icinstance de u1
t icinstance exi u1
t icinstance exists nosuch
t icinstance exists
t icinstance number
# Generated names: with 1 to 5 taken the next is 6.
foreach n {1 2 3 4 5} {icinstance add_fast INV _icadded$n}
t icinstance add INV
t icinstance add INV
t icinstance add INV u1
t icinstance add INV u1 x
t icinstance add NOSUCH
t icinstance add
t icinstance synthesized _icadded6
t icinstance synthesized u1
# A fast series leaves the array as it was until cleanup.
t icinstance addfast INV late
t icinstance index late
t icinstance exists late
t icinstance cleanup
t icinstance index late
t icinstance name [icinstance index late]
t icinstance delete_fast late
t icinstance exists late
t icinstance number
t icinstance get
t icinstance cleanup
t icinstance tree
t icinstance deletefast _icadded6
t icinstance deletefast _icadded7
t icinstance rename_fast _icadded5 n5
t icinstance renamefast _icadded5 n5
t icinstance tree
t icinstance rename _icadded4 n4
t icinstance rename n4 n5
t icinstance get
t icinstance delete 999
t icinstance delete n4
t icinstance exists n4
# Pad instances keep their pad records when renamed.
t icinstance rename p2 pad2
t icinstance exists pad2
t icinstance remodel i1 CELL
t icinstance remodel u2 INV
t icinstance model u2
t icinstance remodel u2 NOSUCH
t icinstance remodel u2 INV extra
t icinstance remodel u1 INV
t icinstance version u1
# Sorted listings (equal y by x); a standard cell without a row is given one.
icinstance xpos u1 50
icinstance ypos u1 25
icinstance xpos u2 40
icinstance ypos u2 25
icinstance xpos i1 30
icinstance ypos i1 5
t icinstance row u1
t icinstance get -sorted name
t icinstance get -sorted position
t icinstance get -sorted block
t icinstance row u1
t icinstance row i1
t icinstance get -sorted
t icinstance get -s x
t icinstance get -sorted sideways
t icinstance row p1 top
t icinstance row m1 7
t icinstance row m1 bottom
t icinstance row m1 xyz
t icinstance row m1 -2
t icinstance get -sorted bl
# Attributes.
t icinstance class u1
t icinstance class u1 2 5
t icinstance class u1 3 x
t icinstance class u1
t icinstance corecell u1
t icinstance core m1
t icinstance ignore u1
t icinstance ignore u1 on
t icinstance ignore u1
t icinstance ignore u1 maybe
t icinstance isa_io u1
t icinstance isa_io u1 -io_name
t icinstance name 1
t icinstance name {{u1}}
t icinstance orient u1 3
t icinstance orient u1 8
t icinstance orient u1 x
t icinstance orient u1 5 extra
t icinstance restrict_orients u1
t icinstance valid_orients u1 {0 1}
t icinstance restrict_orients u1
t icinstance valid_orients u1 {0 1 2 3}
t icinstance restrict_orients u1
t icinstance valid_orients m1 {0 1 2 3}
t icinstance restrict_orients m1
t icinstance valid_orients u1 {2 9}
t icinstance valid_orients u1 {x}
t icinstance valid_orients u1 "\{"
t icinstance valid_orients u1
# Removals walk the array.
t icinstance remove_spacers
t icinstance exists FHSPACER_1
t icinstance exists ICSPACER_2
t icinstance exists ICSPACER_3
t icinstance remove_type {GROUP}
t icinstance number
t icinstance remove_type {SOFTCELL}
t icinstance remove_type {HARD}
t icinstance exists m1
t icinstance remove_type {BIG}
t icinstance remove_type "\{"
t icinstance remove_type
t icinstance get
# Models in use; required models count with the option, models marked not
# required do not.
t icmodel required SPC false
t icmodel required MAC true
t icinstance usedmodels
t icinstance used -include_required
# Too few words print the usage.
t icinstance pin u1
t icinstance fix
# A program's extension takes the words the command does not know.
t icdb_instance_extension
t icinstance hello u1
t icinstance re u1
