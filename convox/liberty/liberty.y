/* Cell timing libraries in the Liberty style.  The grammar checks the
 * syntax of most of the format but hands only templates, cells, pins,
 * timing groups and their tables to the callback record; the rest is
 * accepted and dropped.  Every ";" that ends a statement may be left out,
 * and every group body holds at least one item.
 */
%{
#include <cstdlib>
#include <cstring>

#include "liberty_read.h"
#include "ygrammar.h"

static void synopsys_syntax_error(const char *message, int state, int token);
#define YYERROR_CALL(msg) synopsys_syntax_error(msg, yystate, yychar)
int SYNOPSYS_yylex();

/* A callback of the record, with its slot's user-data word. */
#define CALL(field, slot, ...) \
  do { SYNCALLBACKS *r_ = synopsys_record(); if (r_->field) r_->field(r_->data[slot], __VA_ARGS__); } while (0)
#define CALL0(field, slot) \
  do { SYNCALLBACKS *r_ = synopsys_record(); if (r_->field) r_->field(r_->data[slot]); } while (0)
%}

%union {
  double real;
  int integer;
  char *text;
}

%token <real> RNUMBER 257
%token <integer> DNUMBER 258
%token <text> STRING 259
%token <text> QSTRING 260
%token <text> USER_CELL_ATTRIBUTE_STRING 261 USER_CELL_ATTRIBUTE_FLOAT 262 USER_CELL_ATTRIBUTE_INTEGER 263
%token <text> ADDRESS 264 ADDRESS_WIDTH 265 AREA 266 AUXILIARY_PAD_CELL 267 BASE_TYPE 268 BIT_FROM 269
%token <text> BIT_TO 270 BIT_WIDTH 271 BUNDLE 272 BUS 273 BUS_NAMING_STYLE 274 BUS_TYPE 275 CAPACITANCE 276
%token <text> CAPACITIVE_LOAD_UNIT 277 CELL 278 CELL_DEGRADATION 279 CELL_FALL 280 CELL_FOOTPRINT 281
%token <text> CELL_LEAKAGE_POWER 282 CELL_NAME 283 CELL_RISE 284 CLEAR 285 CLEAR_PRESET_VAR1 286
%token <text> CLEAR_PRESET_VAR2 287 CLOCK 288 CLOCKED_ON 289 CLOCKED_ON_ALSO 290 CLOCK_GATE_CLOCK_PIN 291
%token <text> CLOCK_GATE_ENABLE_PIN 292 CLOCK_GATE_OBS_PIN 293 CLOCK_GATE_OUT_PIN 294 CLOCK_GATE_TEST_PIN 295
%token <text> CLOCK_GATING_INTEGRATED_CELL 296 COLUMN_ADDRESS 297 COMBINATIONAL 298 COMPLEMENTARY_PIN 299
%token <text> COMMENT 300 CONNECTION_CLASS 301 CONSTRAINT 302 CONSTRAINT_HIGH 303 CONSTRAINT_LOW 304
%token <text> CONSTRAINED_PIN_TRANSITION 305 CONTENTION_CONDITION 306 CURRENT_UNIT 307 DATA_IN 308
%token <text> DATA_TYPE 309 DATE 310 DEFAULT_CELL_LEAKAGE_POWER 311 DEFAULT_CONNECTION_CLASS 312
%token <text> DEFAULT_EDGE_RATE_BREAKPOINT_f0 313 DEFAULT_EDGE_RATE_BREAKPOINT_f1 314
%token <text> DEFAULT_EDGE_RATE_BREAKPOINT_r0 315 DEFAULT_EDGE_RATE_BREAKPOINT_r1 316
%token <text> DEFAULT_FALL_DELAY_INTERCEPT 317 DEFAULT_FALL_PIN_RESISTANCE 318 DEFAULT_FANOUT_LOAD 319
%token <text> DEFAULT_HOLD_COEFFICIENT 320 DEFAULT_INOUT_PIN_CAP 321 DEFAULT_INOUT_PIN_FALL_RES 322
%token <text> DEFAULT_INOUT_PIN_RISE_RES 323 DEFAULT_INPUT_PIN_CAP 324 DEFAULT_INTRINSIC_FALL 325
%token <text> DEFAULT_INTRINSIC_RISE 326 DEFAULT_LEAKAGE_POWER_DENSITY 327 DEFAULT_MAX_CAPACITANCE 328
%token <text> DEFAULT_MAX_FANOUT 329 DEFAULT_MAX_TRANSITION 330 DEFAULT_MAX_UTILIZATION 331
%token <text> DEFAULT_MIN_POROSITY 332 DEFAULT_OPERATING_CONDITIONS 333 DEFAULT_OUTPUT_PIN_CAP 334
%token <text> DEFAULT_OUTPUT_PIN_FALL_RES 335 DEFAULT_OUTPUT_PIN_RISE_RES 336 DEFAULT_POWER_RAIL 337
%token <text> DEFAULT_RC_FALL_COEFFICIENT 338 DEFAULT_RC_RISE_COEFFICIENT 339
%token <text> DEFAULT_REFERENCE_CAPACITANCE 340 DEFAULT_RISE_DELAY_INTERCEPT 341
%token <text> DEFAULT_RISE_PIN_RESISTANCE 342 DEFAULT_SETUP_COEFFICIENT 343 DEFAULT_SLOPE_FALL 344
%token <text> DEFAULT_SLOPE_RISE 345 DEFAULT_WIRE_LOAD 346 DEFAULT_WIRE_LOAD_AREA 347
%token <text> DEFAULT_WIRE_LOAD_CAPACITANCE 348 DEFAULT_WIRE_LOAD_MODE 349 DEFAULT_WIRE_LOAD_RESISTANCE 350
%token <text> DEFAULT_WIRE_LOAD_SELECTION 351 DEFINE 352 DEFINE_CELL_AREA 353 DELAY_MODEL 354 DIRECTION 355
%token <text> DIVIDED_BY 356 DONT_FAULT 357 DONT_TOUCH 358 DONT_USE 359 DOWNTO 360 DRIVE_CURRENT 361
%token <text> DRIVE_TYPE 362 DUTY_CYCLE 363 EDGE_RATE_BREAKPOINT_F0 364 EDGE_RATE_BREAKPOINT_F1 365
%token <text> EDGE_RATE_BREAKPOINT_R0 366 EDGE_RATE_BREAKPOINT_R1 367 EDGE_RATE_FALL 368
%token <text> EDGE_RATE_LOAD_FALL 369 EDGE_RATE_LOAD_RISE 370 EDGE_RATE_RISE 371 EDGE_RATE_SENSITIVITY_F0 372
%token <text> EDGE_RATE_SENSITIVITY_F1 373 EDGE_RATE_SENSITIVITY_R0 374 EDGE_RATE_SENSITIVITY_R1 375
%token <text> ELECTROMIGRATION 376 EM_LUT_TEMPLATE 377 EM_MAX_TOGGLE_RATE 378 EM_TEMP_DEGRADATION 379
%token <text> EM_TEMP_DEGRADATION_FACTOR 380 EDGES 381 ENABLE 382 ENABLE_ALSO 383 ENCLOSED 384
%token <text> EQUAL_OR_OPPOSITE_OUTPUT 385 EQUAL_OR_OPPOSITE_OUTPUT_NET_CAPACITANCE 386 FALL_CAPACITANCE 387
%token <text> FALL_CONSTRAINT 388 FALL_CURRENT_SLOPE_AFTER_THRESHOLD 389
%token <text> FALL_CURRENT_SLOPE_BEFORE_THRESHOLD 390 FALL_DELAY_INTERCEPT 391 FALL_PIN_RESISTANCE 392
%token <text> FALL_POWER 393 FALL_PROPAGATION 394 FALL_RESISTANCE 395 FALL_TIME_AFTER_THRESHOLD 396
%token <text> FALL_TIME_BEFORE_THRESHOLD 397 FALL_TRANSITION 398 FALL_TRANSITION_DEGRADATION 399
%token <text> FALLING_TOGETHER_GROUP 400 FALLING_EDGE 401 FALSE_bool 402 FANOUT_AREA 403
%token <text> FANOUT_CAPACITANCE 404 FANOUT_LENGTH 405 FANOUT_LOAD 406 FANOUT_RESISTANCE 407 FASTER_FACTOR 408
%token <text> FAULT_MODEL 409 FF 410 FF_BANK 411 FUNCTION 412 GENERATED_CLOCK 413 GEOMETRY_PRINT 414
%token <text> HANDLE_NEGATIVE_CONSTRAINT 415 HYSTERESIS 416 HOLD_FALLING 417 HOLD_RISING 418
%token <text> IN_PLACE_SWAP_MODE 419 INDEX_1 420 INDEX_2 421 INDEX_3 422 INOUT 423 INPUT 424 INPUT_MAP 425
%token <text> INPUT_PINS 426 INPUT_NET_TRANSITION 427 INPUT_SIGNAL_LEVEL 428 INPUT_THRESHOLD_PCT_FALL 429
%token <text> INPUT_THRESHOLD_PCT_RISE 430 INPUT_TRANSITION_TIME 431 INPUT_VOLTAGE 432 INTERFACE_TIMING 433
%token <text> INTERNAL 434 INTERNAL_NODE 435 INTERNAL_POWER 436 INTRINSIC_FALL 437 INTRINSIC_RISE 438
%token <text> INVERT 439 INVERTED_OUTPUT 440 IS_CLOCK_GATING_CELL 441 IS_PAD 442 K_PROCESS_CELL_FALL 443
%token <text> K_PROCESS_CELL_LEAKAGE_POWER 444 K_PROCESS_CELL_RISE 445 K_PROCESS_DRIVE_CURRENT 446
%token <text> K_PROCESS_DRIVE_FALL 447 K_PROCESS_DRIVE_RISE 448 K_PROCESS_FALL_DELAY_INTERCEPT 449
%token <text> K_PROCESS_FALL_PIN_RESISTANCE 450 K_PROCESS_FALL_PROPAGATION 451 K_PROCESS_FALL_TRANSITION 452
%token <text> K_PROCESS_HOLD_FALL 453 K_PROCESS_HOLD_RISE 454 K_PROCESS_INTERNAL_POWER 455
%token <text> K_PROCESS_INTRINSIC_FALL 456 K_PROCESS_INTRINSIC_RISE 457 K_PROCESS_MIN_PERIOD 458
%token <text> K_PROCESS_MIN_PULSE_WIDTH_HIGH 459 K_PROCESS_MIN_PULSE_WIDTH_LOW 460 K_PROCESS_NOCHANGE_FALL 461
%token <text> K_PROCESS_NOCHANGE_RISE 462 K_PROCESS_PIN_CAP 463 K_PROCESS_RECOVERY_FALL 464
%token <text> K_PROCESS_RECOVERY_RISE 465 K_PROCESS_REMOVAL_FALL 466 K_PROCESS_REMOVAL_RISE 467
%token <text> K_PROCESS_RISE_DELAY_INTERCEPT 468 K_PROCESS_RISE_PIN_RESISTANCE 469
%token <text> K_PROCESS_RISE_PROPAGATION 470 K_PROCESS_RISE_TRANSITION 471 K_PROCESS_SETUP_FALL 472
%token <text> K_PROCESS_SETUP_RISE 473 K_PROCESS_SKEW_FALL 474 K_PROCESS_SKEW_RISE 475
%token <text> K_PROCESS_SLOPE_FALL 476 K_PROCESS_SLOPE_RISE 477 K_PROCESS_WIRE_CAP 478 K_PROCESS_WIRE_RES 479
%token <text> K_TEMP_CELL_FALL 480 K_TEMP_CELL_LEAKAGE_POWER 481 K_TEMP_CELL_RISE 482 K_TEMP_DRIVE_CURRENT 483
%token <text> K_TEMP_DRIVE_FALL 484 K_TEMP_DRIVE_RISE 485 K_TEMP_FALL_DELAY_INTERCEPT 486
%token <text> K_TEMP_FALL_PIN_RESISTANCE 487 K_TEMP_FALL_PROPAGATION 488 K_TEMP_FALL_TRANSITION 489
%token <text> K_TEMP_HOLD_FALL 490 K_TEMP_HOLD_RISE 491 K_TEMP_INTERNAL_POWER 492 K_TEMP_INTRINSIC_FALL 493
%token <text> K_TEMP_INTRINSIC_RISE 494 K_TEMP_MIN_PERIOD 495 K_TEMP_MIN_PULSE_WIDTH_HIGH 496
%token <text> K_TEMP_MIN_PULSE_WIDTH_LOW 497 K_TEMP_NOCHANGE_FALL 498 K_TEMP_NOCHANGE_RISE 499
%token <text> K_TEMP_PIN_CAP 500 K_TEMP_RECOVERY_FALL 501 K_TEMP_RECOVERY_RISE 502 K_TEMP_REMOVAL_FALL 503
%token <text> K_TEMP_REMOVAL_RISE 504 K_TEMP_RISE_DELAY_INTERCEPT 505 K_TEMP_RISE_PIN_RESISTANCE 506
%token <text> K_TEMP_RISE_PROPAGATION 507 K_TEMP_RISE_TRANSITION 508 K_TEMP_SETUP_FALL 509
%token <text> K_TEMP_SETUP_RISE 510 K_TEMP_SKEW_FALL 511 K_TEMP_SKEW_RISE 512 K_TEMP_SLOPE_FALL 513
%token <text> K_TEMP_SLOPE_RISE 514 K_TEMP_WIRE_CAP 515 K_TEMP_WIRE_RES 516 K_VOLT_CELL_FALL 517
%token <text> K_VOLT_CELL_LEAKAGE_POWER 518 K_VOLT_CELL_RISE 519 K_VOLT_DRIVE_CURRENT 520
%token <text> K_VOLT_DRIVE_FALL 521 K_VOLT_DRIVE_RISE 522 K_VOLT_FALL_DELAY_INTERCEPT 523
%token <text> K_VOLT_FALL_PIN_RESISTANCE 524 K_VOLT_FALL_PROPAGATION 525 K_VOLT_FALL_TRANSITION 526
%token <text> K_VOLT_HOLD_FALL 527 K_VOLT_HOLD_RISE 528 K_VOLT_INTERNAL_POWER 529 K_VOLT_INTRINSIC_FALL 530
%token <text> K_VOLT_INTRINSIC_RISE 531 K_VOLT_MIN_PERIOD 532 K_VOLT_MIN_PULSE_WIDTH_HIGH 533
%token <text> K_VOLT_MIN_PULSE_WIDTH_LOW 534 K_VOLT_NOCHANGE_FALL 535 K_VOLT_NOCHANGE_RISE 536
%token <text> K_VOLT_PIN_CAP 537 K_VOLT_RECOVERY_FALL 538 K_VOLT_RECOVERY_RISE 539 K_VOLT_REMOVAL_FALL 540
%token <text> K_VOLT_REMOVAL_RISE 541 K_VOLT_RISE_DELAY_INTERCEPT 542 K_VOLT_RISE_PIN_RESISTANCE 543
%token <text> K_VOLT_RISE_PROPAGATION 544 K_VOLT_RISE_TRANSITION 545 K_VOLT_SETUP_FALL 546
%token <text> K_VOLT_SETUP_RISE 547 K_VOLT_SKEW_FALL 548 K_VOLT_SKEW_RISE 549 K_VOLT_SLOPE_FALL 550
%token <text> K_VOLT_SLOPE_RISE 551 K_VOLT_WIRE_CAP 552 K_VOLT_WIRE_RES 553 LATCH 554 LATCH_BANK 555
%token <text> LEAKAGE_POWER 556 LEAKAGE_POWER_UNIT 557 LIBRARY 558 LIBRARY_FEATURES 559 LSI_PAD_FALL 560
%token <text> LSI_PAD_RISE 561 LSI_ROUNDING_CUTOFF 562 LSI_ROUNDING_DIGIT 563 LU_TABLE_TEMPLATE 564 LUT 565
%token <text> MAP_ONLY 566 MASTER_PIN 567 MATCH_FOOTPRINT 568 MAX_CAPACITANCE 569 MAX_FANOUT 570
%token <text> MAX_TRANSITION 571 MEMBERS 572 MEMORY 573 MEMORY_READ 574 MEMORY_WRITE 575 MIN_CAPACITANCE 576
%token <text> MIN_FANOUT 577 MIN_PERIOD 578 MIN_PULSE_WIDTH 579 MIN_PULSE_WIDTH_HIGH 580
%token <text> MIN_PULSE_WIDTH_LOW 581 MIN_TRANSITION 582 MINIMUM_PERIOD 583 MODE 584 MODE_DEFINITION 585
%token <text> MODE_VALUE 586 MODEL 587 MULTICELL_PAD_PIN 588 MULTIPLIED_BY 589 NEGATIVE_UNATE 590
%token <text> NEXT_STATE 591 NEXTSTATE_TYPE 592 NOCHANGE_HIGH_HIGH 593 NOCHANGE_HIGH_LOW 594
%token <text> NOCHANGE_LOW_HIGH 595 NOCHANGE_LOW_LOW 596 NOM_PROCESS 597 NOM_TEMPERATURE 598 NOM_VOLTAGE 599
%token <text> NON_SEQ_HOLD_FALLING 600 NON_SEQ_HOLD_RISING 601 NON_SEQ_SETUP_FALLING 602
%token <text> NON_SEQ_SETUP_RISING 603 NON_UNATE 604 OPERATING_CONDITIONS 605 OUTPUT 606 OUTPUT_NET_LENGTH 607
%token <text> OUTPUT_NET_PIN_CAP 608 OUTPUT_NET_WIRE_CAP 609 OUTPUT_SIGNAL_LEVEL 610
%token <text> OUTPUT_THRESHOLD_PCT_FALL 611 OUTPUT_THRESHOLD_PCT_RISE 612 OUTPUT_VOLTAGE 613 PAD_CELL 614
%token <text> PAD_TYPE 615 PIECE_DEFINE 616 PIECE_TYPE 617 PIN 618 PIN_EQUAL 619 PIN_FUNC_TYPE 620
%token <text> PIN_OPPOSITE 621 POSITIVE_UNATE 622 POWER 623 POWER_LEVEL 624 POWER_LUT_TEMPLATE 625
%token <text> POWER_RAIL 626 POWER_SUPPLY 627 PREFER_TIED 628 PREFERRED 629 PREFERRED_INPUT_PAD_VOLTAGE 630
%token <text> PREFERRED_OUTPUT_PAD_SLEW_RATE_CONTROL 631 PREFERRED_OUTPUT_PAD_VOLTAGE 632 PRESET 633
%token <text> PRIMARY_OUTPUT 634 PROCESS 635 PULLING_CURRENT 636 PULLING_RESISTANCE 637
%token <text> PULLING_RESISTANCE_UNIT 638 RAIL_CONNECTION 639 RECOVERY_FALLING 640 RECOVERY_RISING 641
%token <text> REFERENCE_CAPACITANCE 642 RELATED_BUS_EQUIVALENT 643 RELATED_BUS_PINS 644 RELATED_INPUT 645
%token <text> RELATED_INPUTS 646 RELATED_OUT_TOTAL_OUTPUT_NET_CAPACITANCE 647
%token <text> RELATED_OUT_OUTPUT_NET_LENGTH 648 RELATED_OUT_OUTPUT_NET_WIRE_CAP 649
%token <text> RELATED_OUT_OUTPUT_NET_PIN_CAP 650 RELATED_OUTPUTS 651 RELATED_OUTPUT_PIN 652 RELATED_PIN 653
%token <text> RELATED_PIN_TRANSITION 654 REMOVAL_FALLING 655 REMOVAL_RISING 656 RESISTANCE 657
%token <text> RETAINING_FALL 658 RETAINING_RISE 659 REVISION 660 RISE_CAPACITANCE 661 RISE_CONSTRAINT 662
%token <text> RISE_CURRENT_SLOPE_AFTER_THRESHOLD 663 RISE_CURRENT_SLOPE_BEFORE_THRESHOLD 664
%token <text> RISE_DELAY_INTERCEPT 665 RISE_PIN_RESISTANCE 666 RISE_POWER 667 RISE_PROPAGATION 668
%token <text> RISE_RESISTANCE 669 RISE_TIME_AFTER_THRESHOLD 670 RISE_TIME_BEFORE_THRESHOLD 671
%token <text> RISE_TRANSITION 672 RISE_TRANSITION_DEGRADATION 673 RISING_EDGE 674 ROUTING_LAYERS 675
%token <text> ROUTING_TRACK 676 ROW_ADDRESS 677 SCALED_CELL 678 SCALING_FACTORS 679 SCAN_GROUP 680
%token <text> SDF_COND 681 SDF_COND_END 682 SDF_COND_START 683 SDF_EDGES 684 SETUP_COEFFICIENT 685
%token <text> SETUP_FALLING 686 SETUP_RISING 687 SHIFTS 688 SHORT_bool 689 SIGNAL_TYPE 690 SIMULATION 691
%token <text> SINGLE_BIT_DEGENERATE 692 SLEW_CONTROL 693 SKEW_FALLING 694 SKEW_RISING 695
%token <text> SLEW_DERATE_FROM_LIBRARY 696 SLEW_LOWER_THRESHOLD_PCT_FALL 697 SLEW_LOWER_THRESHOLD_PCT_RISE 698
%token <text> SLEW_UPPER_THRESHOLD_PCT_FALL 699 SLEW_UPPER_THRESHOLD_PCT_RISE 700 SLOPE 701 SLOPE_FALL 702
%token <text> SLOPE_RISE 703 SLOWER_FACTOR 704 STATE 705 STATE_FUNCTION 706 STATETABLE 707
%token <text> SWITCHING_INTERVAL 708 SWITCHING_TOGETHER_GROUP 709 TABLE 710 TABLE_LOOKUP 711 TECHNOLOGY 712
%token <text> TEMPERATURE 713 TEST_CELL 714 TEST_OUTPUT_ONLY 715 TEST_SCAN_IN 716 TEST_SCAN_IN_INVERTED 717
%token <text> TEST_SCAN_OUT 718 TEST_SCAN_OUT_INVERTED 719 TEST_SCAN_ENABLE 720 TEST_SCAN_ENABLE_INVERTED 721
%token <text> TEST_SCAN_CLOCK 722 TEST_SCAN_CLOCK_A 723 TEST_SCAN_CLOCK_B 724 TEST_CLOCK 725 THREE_STATE 726
%token <text> THREE_STATE_DISABLE 727 THREE_STATE_ENABLE 728 TIME_UNIT 729 TIMING 730 TIMING_RANGE 731
%token <text> TIMING_REPORT 732 TIMING_SENSE 733 TIMING_TYPE 734 TOTAL_OUTPUT_NET_CAPACITANCE 735
%token <text> TOTAL_TRACK_AREA 736 TRACKS 737 TREE_TYPE 738 TRUE_bool 739 TYPE 740 VALUE 741 VALUES 742
%token <text> VARIABLE_1 743 VARIABLE_2 744 VARIABLE_3 745 VHDL_NAME 746 VIH 747 VIL 748 VIMAX 749 VIMIN 750
%token <text> VOH 751 VOL 752 VOLTAGE 753 VOLTAGE_UNIT 754 VOMAX 755 VOMIN 756 WHEN 757 WHEN_END 758
%token <text> WHEN_START 759 WIRE_LOAD 760 WIRE_LOAD_FROM_AREA 761 WIRE_LOAD_SELECTION 762 WIRE_LOAD_TABLE 763
%token <text> WORD_WIDTH 764 X_FUNCTION 765
%token <text> USER_LIBRARY_ATTRIBUTE 766

%type <text> word quoted text cap_unit
%type <real> number number_or_quoted
%type <integer> flag direction variable_kind table_kind timing_type unateness

%start file

%%

file	: library_items
	| LIBRARY '(' text ')' '{' library_items '}'
	;

/* ---------------------------------------------------------------- operands */

semi	: /* empty */ | ';' ;
word	: STRING ;
quoted	: QSTRING ;
text	: STRING | QSTRING ;
number	: DNUMBER			{ $$ = $1; }
	| RNUMBER
	;
number_or_quoted
	: number
	| QSTRING			{ $$ = atof($1); }
	;
flag	: TRUE_bool			{ $$ = 1; }
	| FALSE_bool			{ $$ = 0; }
	;
text_list : text | text_list ',' text ;
word_list : word | word_list ',' word ;
number_list : number | number_list ',' number ;

/* ---------------------------------------------------------------- library level */

library_items : library_item | library_items library_item ;

library_item
	: quoted_attribute ':' quoted semi
	| BUS_NAMING_STYLE ':' quoted semi	{ synopsys_bus_naming($3); }
	| text_attribute ':' text semi
	| REVISION ':' text semi
	| REVISION ':' number semi
	| TIME_UNIT ':' text semi		{ CALL(time_unit, SYN_SLOT_TIME_UNIT, $3); }
	| number_attribute ':' number semi
	| scaling_factor ':' number semi
	| real_attribute ':' RNUMBER semi
	| DEFAULT_MAX_TRANSITION ':' number_or_quoted semi
	| DEFAULT_OPERATING_CONDITIONS ':' word semi
	| DELAY_MODEL ':' TABLE_LOOKUP semi
	| IN_PLACE_SWAP_MODE ':' MATCH_FOOTPRINT semi
	| SIMULATION ':' flag semi
	| SIMULATION ':' text semi
	| DEFAULT_WIRE_LOAD_MODE ':' ENCLOSED semi
	| DEFAULT_WIRE_LOAD_MODE ':' text semi
	| TECHNOLOGY '(' word ')' semi
	| ROUTING_LAYERS '(' text_list ')' semi
	| DEFINE_CELL_AREA '(' text ',' text ')' semi
	| define semi
	| library_features semi
	| CAPACITIVE_LOAD_UNIT '(' number ',' cap_unit ')' semi
					{ CALL(cap_unit, SYN_SLOT_CAP_UNIT, $3, $5); }
	| template_head '{' template_body '}'
	| TIMING_RANGE '(' text ')' '{' range_items '}'
	| INPUT_VOLTAGE '(' word ')' '{' input_voltage_items '}'
	| OUTPUT_VOLTAGE '(' word ')' '{' output_voltage_items '}'
	| OPERATING_CONDITIONS '(' text ')' '{' operating_items '}'
	| WIRE_LOAD '(' text ')' '{' wire_load_items '}'
	| WIRE_LOAD_SELECTION '(' text ')' '{' selection_items '}'
	| WIRE_LOAD_TABLE '(' text ')' '{' wire_load_table_items '}'
	| SCALING_FACTORS '(' text ')' '{' scaling_items '}'
	| type_head '{' type_items '}'
	| cell_head '{' cell_items '}'
	;

quoted_attribute : COMMENT | DATE ;
text_attribute
	: CURRENT_UNIT | PULLING_RESISTANCE_UNIT | LEAKAGE_POWER_UNIT | VOLTAGE_UNIT | DEFAULT_WIRE_LOAD
	| DEFAULT_WIRE_LOAD_SELECTION | USER_LIBRARY_ATTRIBUTE
	;
number_attribute
	: DEFAULT_FANOUT_LOAD | DEFAULT_INOUT_PIN_CAP | DEFAULT_INPUT_PIN_CAP | DEFAULT_MAX_FANOUT
	| DEFAULT_OUTPUT_PIN_CAP | DEFAULT_MIN_POROSITY | NOM_PROCESS | NOM_TEMPERATURE | NOM_VOLTAGE
	| DEFAULT_WIRE_LOAD_RESISTANCE | DEFAULT_WIRE_LOAD_CAPACITANCE | DEFAULT_WIRE_LOAD_AREA
	| DEFAULT_CELL_LEAKAGE_POWER | SLEW_LOWER_THRESHOLD_PCT_FALL | SLEW_LOWER_THRESHOLD_PCT_RISE
	| SLEW_UPPER_THRESHOLD_PCT_RISE | SLEW_UPPER_THRESHOLD_PCT_FALL | INPUT_THRESHOLD_PCT_RISE
	| INPUT_THRESHOLD_PCT_FALL | OUTPUT_THRESHOLD_PCT_RISE | OUTPUT_THRESHOLD_PCT_FALL
	| DEFAULT_LEAKAGE_POWER_DENSITY | SLEW_DERATE_FROM_LIBRARY | DEFAULT_MAX_CAPACITANCE
	;
real_attribute : LSI_ROUNDING_DIGIT | LSI_ROUNDING_CUTOFF | LSI_PAD_RISE | LSI_PAD_FALL ;
cap_unit : word
	| FF				{ $$ = const_cast<char *>("ff"); }
	;

/* Names inside define and library_features may be keywords. */
define	: DEFINE '(' { synopsys_keyword_suppress(1); } text ','
	  { synopsys_keyword_suppress(1); } text ',' { synopsys_keyword_suppress(1); } text ')'
					{ synopsys_keyword_suppress(0); synopsys_define($4, $7, $10); }
	;
library_features
	: LIBRARY_FEATURES '(' { synopsys_keyword_suppress(1); } feature_names ')'
					{ synopsys_keyword_suppress(0); }
	;
feature_names : text | feature_names ',' { synopsys_keyword_suppress(1); } text ;

/* ---------------------------------------------------------------- templates */

template_head
	: LU_TABLE_TEMPLATE '(' word ')'	{ CALL(lu_template, SYN_SLOT_TEMPLATE, $3); }
	| POWER_LUT_TEMPLATE '(' word ')'	{ CALL(lu_template, SYN_SLOT_TEMPLATE, $3); }
	;
template_body
	: variable_1 index_1
	| variable_1 variable_2 index_1 index_2
	| variable_1 variable_2 variable_3 index_1 index_2 index_3
	| variable_1 index_1 variable_2 index_2
	| variable_1 index_1 variable_2 index_2 variable_3 index_3
	;
variable_1 : VARIABLE_1 ':' variable_kind semi	{ CALL(lu_variable, SYN_SLOT_VARIABLE, 1, $3); } ;
variable_2 : VARIABLE_2 ':' variable_kind semi	{ CALL(lu_variable, SYN_SLOT_VARIABLE, 2, $3); } ;
variable_3 : VARIABLE_3 ':' variable_kind semi	{ CALL(lu_variable, SYN_SLOT_VARIABLE, 3, $3); } ;
index_1	: INDEX_1 '(' quoted ')' semi		{ CALL(lu_index, SYN_SLOT_TEMPLATE_INDEX, 1, $3); } ;
index_2	: INDEX_2 '(' quoted ')' semi		{ CALL(lu_index, SYN_SLOT_TEMPLATE_INDEX, 2, $3); } ;
index_3	: INDEX_3 '(' quoted ')' semi		{ CALL(lu_index, SYN_SLOT_TEMPLATE_INDEX, 3, $3); } ;
variable_kind
	: INPUT_NET_TRANSITION			{ $$ = 1; }
	| TOTAL_OUTPUT_NET_CAPACITANCE		{ $$ = 2; }
	| OUTPUT_NET_LENGTH			{ $$ = 3; }
	| OUTPUT_NET_WIRE_CAP			{ $$ = 4; }
	| OUTPUT_NET_PIN_CAP			{ $$ = 5; }
	| CONSTRAINED_PIN_TRANSITION		{ $$ = 6; }
	| RELATED_PIN_TRANSITION		{ $$ = 7; }
	| INPUT_TRANSITION_TIME			{ $$ = 7; }
	| RELATED_OUT_TOTAL_OUTPUT_NET_CAPACITANCE { $$ = 8; }
	| RELATED_OUT_OUTPUT_NET_LENGTH		{ $$ = 9; }
	| RELATED_OUT_OUTPUT_NET_WIRE_CAP	{ $$ = 10; }
	| RELATED_OUT_OUTPUT_NET_PIN_CAP	{ $$ = 11; }
	| EQUAL_OR_OPPOSITE_OUTPUT_NET_CAPACITANCE { $$ = 12; }
	;

/* ---------------------------------------------------------------- other library groups */

range_items : range_item | range_items range_item ;
range_item : FASTER_FACTOR ':' number semi | SLOWER_FACTOR ':' number semi ;

input_voltage_items : input_voltage_item | input_voltage_items input_voltage_item ;
input_voltage_item : input_level ':' expression semi ;
input_level : VIL | VIH | VIMIN | VIMAX ;
output_voltage_items : output_voltage_item | output_voltage_items output_voltage_item ;
output_voltage_item : output_level ':' expression semi ;
output_level : VOL | VOH | VOMIN | VOMAX ;
expression
	: number
	| word word number
	| word number
	| word number number
	| word '*' number
	| number '*' number
	| number '*' word
	;

operating_items : operating_item | operating_items operating_item ;
operating_item
	: PROCESS ':' number semi | TEMPERATURE ':' number semi | VOLTAGE ':' number semi
	| TREE_TYPE ':' text semi
	;

wire_load_items : wire_load_item | wire_load_items wire_load_item ;
wire_load_item
	: RESISTANCE ':' number semi | CAPACITANCE ':' number semi | AREA ':' number semi
	| SLOPE ':' number semi | FANOUT_LENGTH '(' DNUMBER ',' number ')' semi
	;
selection_items : selection_item | selection_items selection_item ;
selection_item : WIRE_LOAD_FROM_AREA '(' number ',' number ',' text ')' semi ;
wire_load_table_items : wire_load_table_item | wire_load_table_items wire_load_table_item ;
wire_load_table_item : fanout_attribute '(' number ',' number ')' semi ;
fanout_attribute : FANOUT_CAPACITANCE | FANOUT_RESISTANCE | FANOUT_AREA | FANOUT_LENGTH ;

scaling_items : scaling_item | scaling_items scaling_item ;
scaling_item : scaling_factor ':' number semi ;

type_head : TYPE '(' word ')'		{ synopsys_bus_type_group($3); } ;
type_items : type_item | type_items type_item ;
type_item
	: BASE_TYPE ':' word semi | DATA_TYPE ':' word semi | BIT_WIDTH ':' number semi
	| BIT_FROM ':' number semi		{ synopsys_bus_type_bit(0, $3); }
	| BIT_TO ':' number semi		{ synopsys_bus_type_bit(1, $3); }
	| DOWNTO ':' flag semi
	;

/* ---------------------------------------------------------------- cells */

cell_head : CELL '(' text ')'		{ CALL(cell, SYN_SLOT_CELL, $3); } ;
cell_items : cell_item | cell_items cell_item ;
cell_item
	: AREA ':' number semi
	| AREA ':' '(' number ')' semi
	| CELL_LEAKAGE_POWER ':' number semi
	| cell_text_attribute ':' text semi
	| PAD_TYPE ':' text semi
	| PAD_TYPE ':' CLOCK semi
	| cell_flag_attribute ':' flag semi
	| SCAN_GROUP ':' quoted semi
	| SCALING_FACTORS ':' word semi
	| USER_CELL_ATTRIBUTE_STRING ':' text semi
					{ CALL(cell_string, SYN_SLOT_CELL_STRING, $1, $3); }
	| USER_CELL_ATTRIBUTE_FLOAT ':' number_or_quoted semi
					{ CALL(cell_float, SYN_SLOT_CELL_FLOAT, $1, $3); }
	| USER_CELL_ATTRIBUTE_INTEGER ':' number_or_quoted semi
					{ CALL(cell_integer, SYN_SLOT_CELL_INTEGER, $1, synopsys_truncated($3)); }
	| generic_attribute
	| PIN_OPPOSITE '(' quoted ',' quoted ')' semi
	| STATETABLE '(' quoted ',' quoted ')' '{' TABLE ':' quoted semi '}'
	| LEAKAGE_POWER '(' ')' '{' leakage_items '}'
	| ROUTING_TRACK '(' word ')' '{' track_items '}'
	| pin_group
	| bus_group
	| BUNDLE '(' word ')' '{' bundle_items '}'
	| TEST_CELL '(' ')' '{' test_items '}'
	| internal_power
	| latch_group
	| ff_group
	| MEMORY '(' ')' '{' memory_items '}'
	;
cell_text_attribute : CELL_FOOTPRINT | CLOCK_GATING_INTEGRATED_CELL ;
cell_flag_attribute : PAD_CELL | DONT_USE | DONT_TOUCH | INTERFACE_TIMING ;
/* An attribute of no meaning here: a plain name and its value. */
generic_attribute
	: STRING ':' STRING semi | STRING ':' QSTRING semi | STRING ':' DNUMBER semi
	| STRING ':' RNUMBER semi | STRING ':' flag semi
	;

leakage_items : leakage_item | leakage_items leakage_item ;
leakage_item : WHEN ':' text semi | VALUE ':' number_or_quoted semi ;
track_items : track_item | track_items track_item ;
track_item : TRACKS ':' number semi | TOTAL_TRACK_AREA ':' number semi ;
memory_items : memory_item | memory_items memory_item ;
memory_item
	: TYPE ':' text semi | ADDRESS_WIDTH ':' number semi | WORD_WIDTH ':' number semi
	| COLUMN_ADDRESS ':' number semi | ROW_ADDRESS ':' number semi
	;
test_items : test_item | test_items test_item ;
test_item : ff_group | pin_group | latch_group ;

/* ---------------------------------------------------------------- pins, buses, bundles */

pin_group : pin_head '{' pin_items '}'	{ CALL0(pin_end, SYN_SLOT_PIN_END); } ;
pin_head : PIN '(' pin_names ')'	{ synopsys_pin_head(); } ;
pin_names
	: text				{ synopsys_pin_name(1, $1); }
	| pin_names ',' word		{ synopsys_pin_name(0, $3); }
	;
pin_items : pin_item | pin_items pin_item ;
pin_item
	: pin_limit ':' number_or_quoted semi
	| FUNCTION ':' text semi	{ CALL(function, SYN_SLOT_FUNCTION, $3); }
	| pin_text_attribute ':' text semi
	| CAPACITANCE ':' number semi	{ CALL(capacitance, SYN_SLOT_CAPACITANCE, $3); }
	| pin_number_attribute ':' number semi
	| pin_flag_attribute ':' flag semi
	| pin_flag_attribute ':' QSTRING semi
	| THREE_STATE ':' quoted semi
	| INTERNAL_NODE ':' quoted semi
	| NEXTSTATE_TYPE ':' text semi
	| SIGNAL_TYPE ':' signal_type semi
	| direction_item
	| generic_attribute
	| STRING '(' number_list ')' semi
	| MIN_PULSE_WIDTH '(' ')' '{' pulse_width_items '}'
	| internal_power
	| timing_group
	;
pin_limit : MAX_TRANSITION | MIN_CAPACITANCE | MAX_CAPACITANCE ;
pin_text_attribute : STATE_FUNCTION | INPUT_VOLTAGE | OUTPUT_VOLTAGE ;
pin_number_attribute
	: MAX_FANOUT | MIN_PERIOD | MIN_PULSE_WIDTH_HIGH | MIN_PULSE_WIDTH_LOW | FANOUT_LOAD
	| DRIVE_CURRENT | RISE_CAPACITANCE | FALL_CAPACITANCE
	;
pin_flag_attribute
	: CLOCK | HYSTERESIS | CLOCK_GATE_CLOCK_PIN | CLOCK_GATE_ENABLE_PIN | CLOCK_GATE_OBS_PIN
	| CLOCK_GATE_OUT_PIN | CLOCK_GATE_TEST_PIN | IS_PAD
	;
signal_type
	: TEST_SCAN_IN | TEST_SCAN_IN_INVERTED | TEST_SCAN_OUT | TEST_SCAN_OUT_INVERTED | TEST_SCAN_ENABLE
	| TEST_SCAN_ENABLE_INVERTED | TEST_SCAN_CLOCK | TEST_SCAN_CLOCK_A | TEST_SCAN_CLOCK_B | TEST_CLOCK
	| QSTRING
	;
direction_item
	: DIRECTION ':' direction semi	{ CALL(direction, SYN_SLOT_DIRECTION, $3); }
	| DIRECTION ':' QSTRING semi	{ int code = synopsys_direction_text($3);
					  if (code) CALL(direction, SYN_SLOT_DIRECTION, code); }
	;
direction
	: OUTPUT			{ $$ = SYN_OUTPUT; }
	| INPUT				{ $$ = SYN_INPUT; }
	| INOUT				{ $$ = SYN_INOUT; }
	| INTERNAL			{ $$ = SYN_INTERNAL; }
	;
pulse_width_items : pulse_width_item | pulse_width_items pulse_width_item ;
pulse_width_item
	: WHEN ':' text semi | SDF_COND ':' text semi
	| CONSTRAINT_HIGH ':' number semi | CONSTRAINT_LOW ':' number semi
	;

bus_group : bus_head '{' bus_items '}'	{ synopsys_bus_end(); } ;
bus_head : BUS '(' text ')'		{ synopsys_bus_start($3); } ;
bus_items : bus_item | bus_items bus_item ;
bus_item
	: BUS_TYPE ':' text semi	{ synopsys_bus_members($3); }
	| CAPACITANCE ':' number semi	{ CALL(capacitance, SYN_SLOT_CAPACITANCE, $3); }
	| pin_limit ':' number_or_quoted semi
	| direction_item
	| internal_power
	| MEMORY_WRITE '(' ')' '{' memory_write_items '}'
	| MEMORY_READ '(' ')' '{' memory_read_items '}'
	| pin_group
	| timing_group
	;
memory_write_items : memory_write_item | memory_write_items memory_write_item ;
memory_write_item : ADDRESS ':' text semi | CLOCKED_ON ':' text semi | ENABLE ':' text semi ;
memory_read_items : memory_read_item | memory_read_items memory_read_item ;
memory_read_item : ADDRESS ':' text semi ;

bundle_items : bundle_item | bundle_items bundle_item ;
bundle_item
	: MEMBERS '(' word_list ')' semi
	| CLOCK ':' flag semi
	| direction_item
	| pin_group
	;

/* ---------------------------------------------------------------- latches and flip-flops */

latch_group
	: LATCH '(' word ',' word ')' '{' latch_items '}'
	| LATCH '(' quoted ',' quoted ')' '{' latch_items '}'
	;
latch_items : latch_item | latch_items latch_item ;
latch_item
	: ENABLE ':' quoted semi | DATA_IN ':' quoted semi | CLEAR ':' quoted semi | PRESET ':' quoted semi
	| CLEAR_PRESET_VAR1 ':' text semi | CLEAR_PRESET_VAR2 ':' text semi
	| STRING ':' STRING semi | STRING ':' QSTRING semi
	;
ff_group
	: ff_word '(' word ',' word ')' '{' ff_items '}'
	| ff_word '(' quoted ',' quoted ')' '{' ff_items '}'
	;
ff_word : FF | STATE ;
ff_items : ff_item | ff_items ff_item ;
ff_item
	: CLOCKED_ON ':' quoted semi | CLOCKED_ON_ALSO ':' quoted semi | NEXT_STATE ':' quoted semi
	| CLEAR ':' quoted semi | PRESET ':' quoted semi | NEXTSTATE_TYPE ':' text semi
	| CLEAR_PRESET_VAR1 ':' text semi | CLEAR_PRESET_VAR2 ':' text semi
	| STRING ':' STRING semi | STRING ':' QSTRING semi
	;

/* ---------------------------------------------------------------- power */

internal_power
	: INTERNAL_POWER '(' word ')' '{' power_items '}'
	| INTERNAL_POWER '(' ')' '{' power_items '}'
	;
power_items : power_item | power_items power_item ;
power_item
	: power_relation ':' quoted semi
	| WHEN ':' text semi
	| EQUAL_OR_OPPOSITE_OUTPUT ':' text semi
	| values
	| power_head '{' power_index_1 power_index_2 power_index_3 values_groups '}' semi
	;
power_relation : RELATED_OUTPUTS | RELATED_INPUT | RELATED_INPUTS | RELATED_PIN ;
power_head : power_table '(' word ')'	{ CALL(table, SYN_SLOT_TABLE, SYN_POWER_TABLE, $3); } ;
power_table : RISE_POWER | FALL_POWER | POWER ;
power_index_1 : /* none */ | INDEX_1 '(' quoted ')' semi ;
power_index_2 : /* none */ | INDEX_2 '(' quoted ')' semi ;
power_index_3 : /* none */ | INDEX_3 '(' quoted ')' semi ;

/* ---------------------------------------------------------------- timing */

timing_group : timing_head '{' timing_items '}'	{ CALL0(timing_end, SYN_SLOT_TIMING_END); } ;
timing_head : TIMING '(' ')'		{ CALL0(timing, SYN_SLOT_TIMING); } ;
timing_items : timing_item | timing_items timing_item ;
timing_item
	: table_head '{' table_indices values_groups '}' semi	{ synopsys_table_end(); }
	| TIMING_SENSE ':' unateness semi	{ CALL(timing_sense, SYN_SLOT_TIMING_SENSE, $3); }
	| TIMING_SENSE ':' QSTRING semi
	| RELATED_PIN ':' text semi		{ CALL(related_pin, SYN_SLOT_RELATED_PIN, $3); }
	| WHEN ':' text semi | SDF_COND ':' text semi | SDF_EDGES ':' text semi
	| TIMING_TYPE ':' timing_type semi	{ CALL(timing_type, SYN_SLOT_TIMING_TYPE, $3); }
	| TIMING_TYPE ':' text semi	{ CALL(timing_type, SYN_SLOT_TIMING_TYPE, synopsys_timing_type_text($3)); }
	;
table_head : table_kind '(' word ')'	{ CALL(table, SYN_SLOT_TABLE, $1, $3); } ;
table_kind
	: CELL_RISE			{ $$ = SYN_CELL_RISE; }
	| CELL_FALL			{ $$ = SYN_CELL_FALL; }
	| RISE_TRANSITION		{ $$ = SYN_RISE_TRANSITION; }
	| FALL_TRANSITION		{ $$ = SYN_FALL_TRANSITION; }
	| RISE_CONSTRAINT		{ $$ = SYN_RISE_CONSTRAINT; }
	| FALL_CONSTRAINT		{ $$ = SYN_FALL_CONSTRAINT; }
	;
table_indices : /* none */ | table_index_1 | table_index_2 | table_index_1 table_index_2 ;
table_index_1 : INDEX_1 '(' quoted ')' semi	{ CALL(timing_index, SYN_SLOT_TIMING_INDEX, 1, $3); } ;
table_index_2 : INDEX_2 '(' quoted ')' semi	{ CALL(timing_index, SYN_SLOT_TIMING_INDEX, 2, $3); } ;
unateness
	: POSITIVE_UNATE		{ $$ = SYN_POSITIVE_UNATE; }
	| NEGATIVE_UNATE		{ $$ = SYN_NEGATIVE_UNATE; }
	| NON_UNATE			{ $$ = SYN_NON_UNATE; }
	;
timing_type
	: THREE_STATE_DISABLE { $$ = 1; } | COMBINATIONAL { $$ = 2; } | RISING_EDGE { $$ = 3; }
	| FALLING_EDGE { $$ = 4; } | HOLD_FALLING { $$ = 5; } | HOLD_RISING { $$ = 6; }
	| SETUP_FALLING { $$ = 7; } | SETUP_RISING { $$ = 8; } | CLEAR { $$ = 9; } | PRESET { $$ = 10; }
	| NON_SEQ_SETUP_RISING { $$ = 11; } | NON_SEQ_SETUP_FALLING { $$ = 12; }
	| NON_SEQ_HOLD_RISING { $$ = 13; } | NON_SEQ_HOLD_FALLING { $$ = 14; }
	| RECOVERY_RISING { $$ = 14; } | RECOVERY_FALLING { $$ = 14; } | REMOVAL_RISING { $$ = 14; }
	| REMOVAL_FALLING { $$ = 14; } | THREE_STATE_ENABLE { $$ = 15; } | SKEW_FALLING { $$ = 16; }
	| SKEW_RISING { $$ = 17; } | NOCHANGE_HIGH_HIGH { $$ = 18; } | NOCHANGE_HIGH_LOW { $$ = 19; }
	| NOCHANGE_LOW_HIGH { $$ = 20; } | NOCHANGE_LOW_LOW { $$ = 21; } | MIN_PULSE_WIDTH { $$ = 22; }
	;

values_groups : values | values_groups values ;
values	: VALUES '(' value_rows ')' semi ;
value_rows
	: QSTRING			{ synopsys_value_row(1, $1); }
	| value_rows ',' QSTRING	{ synopsys_value_row(0, $3); }
	| value_rows QSTRING		{ synopsys_value_row(0, $2); }
	;
scaling_factor: K_PROCESS_CELL_FALL | K_PROCESS_CELL_LEAKAGE_POWER | K_PROCESS_CELL_RISE
	| K_PROCESS_FALL_TRANSITION | K_PROCESS_HOLD_FALL | K_PROCESS_HOLD_RISE | K_PROCESS_INTERNAL_POWER
	| K_PROCESS_MIN_PERIOD | K_PROCESS_MIN_PULSE_WIDTH_HIGH | K_PROCESS_MIN_PULSE_WIDTH_LOW
	| K_PROCESS_PIN_CAP | K_PROCESS_RECOVERY_FALL | K_PROCESS_RECOVERY_RISE | K_PROCESS_REMOVAL_FALL
	| K_PROCESS_REMOVAL_RISE | K_PROCESS_RISE_TRANSITION | K_PROCESS_SETUP_FALL | K_PROCESS_SETUP_RISE
	| K_PROCESS_WIRE_CAP | K_PROCESS_WIRE_RES | K_TEMP_CELL_FALL | K_TEMP_CELL_LEAKAGE_POWER
	| K_TEMP_CELL_RISE | K_TEMP_FALL_TRANSITION | K_TEMP_HOLD_FALL | K_TEMP_HOLD_RISE
	| K_TEMP_INTERNAL_POWER | K_TEMP_MIN_PERIOD | K_TEMP_MIN_PULSE_WIDTH_HIGH
	| K_TEMP_MIN_PULSE_WIDTH_LOW | K_TEMP_PIN_CAP | K_TEMP_RECOVERY_FALL | K_TEMP_RECOVERY_RISE
	| K_TEMP_REMOVAL_FALL | K_TEMP_REMOVAL_RISE | K_TEMP_RISE_TRANSITION | K_TEMP_SETUP_FALL
	| K_TEMP_SETUP_RISE | K_TEMP_WIRE_CAP | K_TEMP_WIRE_RES | K_TEMP_FALL_PROPAGATION
	| K_TEMP_RISE_PROPAGATION | K_VOLT_CELL_FALL | K_VOLT_CELL_LEAKAGE_POWER | K_VOLT_CELL_RISE
	| K_VOLT_FALL_TRANSITION | K_VOLT_HOLD_FALL | K_VOLT_HOLD_RISE | K_VOLT_INTERNAL_POWER
	| K_VOLT_MIN_PERIOD | K_VOLT_MIN_PULSE_WIDTH_HIGH | K_VOLT_MIN_PULSE_WIDTH_LOW | K_VOLT_PIN_CAP
	| K_VOLT_RECOVERY_FALL | K_VOLT_RECOVERY_RISE | K_VOLT_REMOVAL_FALL | K_VOLT_REMOVAL_RISE
	| K_VOLT_RISE_TRANSITION | K_VOLT_SETUP_FALL | K_VOLT_SETUP_RISE | K_VOLT_WIRE_CAP
	| K_VOLT_WIRE_RES | K_VOLT_FALL_PROPAGATION | K_VOLT_RISE_PROPAGATION ;

%%

static void synopsys_syntax_error(const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT_ORDER(text, state, token, true);
  synopsys_report_syntax(message);
}
