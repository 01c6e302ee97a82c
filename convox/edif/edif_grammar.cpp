// The EDIF 2 0 0 keyword grammar as the reader accepts it: one row per
// built-in keyword, numbered by its place (the rows are in strcmp order of
// the texts), with the contents of its form after the keyword, and the
// value classes.  Compiled once into the rule structures the recognizers
// walk; a problem of the table (order, count, a word that names nothing) is
// kept in the grammar's problem text and refuses every read.
//
// Notation: items follow each other separated by blanks; a/b tries a, then
// b; [a] may be left out; {a, once b} repeats any of the items in any order
// (a "once" item at most once) up to the closing parenthesis; "one
// identifier among A, B" takes one identifier whose interned text is one of
// those value keywords; "skipped" consumes the form whole.  A row without
// contents is a value keyword, which opens no form.
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "edif_grammar.h"

namespace edif {

namespace {

// A row of either table below. Empty contents and null contents differ: "" still makes the keyword
// a form, one with nothing after its keyword, such as true or escape, while null makes it no form
// at all. In kClasses null has another sense, a class without alternatives of its own, as for
// identifier or integerToken.
struct RuleText {
  // The exact, case-sensitive text. In kRules it is a keyword, in kClasses the class name that
  // contents strings refer to.
  const char *keyword;
  const char *contents;  // null: a value keyword
};

// A keyword's number is its row index plus one, so ANGLE is 1 and 0 stays free to mean no keyword.
// A row inserted here shifts the numbers of the rows after it and needs EDIF_BUILTIN_KEYWORDS
// raised to match. In strcmp order capitals come before small letters, which puts offPageConnector
// before offsetEvent and miNoMaxDisplay before min. The order of alternatives inside a contents
// string is kept by the compiler and therefore matters.
const RuleText kRules[] = {
    {"ANGLE", nullptr},
    {"BEHAVIOR", nullptr},
    {"CALCULATED", nullptr},
    {"CAPACITANCE", nullptr},
    {"CENTERCENTER", nullptr},
    {"CENTERLEFT", nullptr},
    {"CENTERRIGHT", nullptr},
    {"CHARGE", nullptr},
    {"CONDUCTANCE", nullptr},
    {"CURRENT", nullptr},
    {"DISTANCE", nullptr},
    {"DOCUMENT", nullptr},
    {"ENERGY", nullptr},
    {"EXTEND", nullptr},
    {"FLUX", nullptr},
    {"FREQUENCY", nullptr},
    {"GENERIC", nullptr},
    {"GRAPHIC", nullptr},
    {"INDUCTANCE", nullptr},
    {"INOUT", nullptr},
    {"INPUT", nullptr},
    {"LOGICMODEL", nullptr},
    {"LOWERCENTER", nullptr},
    {"LOWERLEFT", nullptr},
    {"LOWERRIGHT", nullptr},
    {"MASKLAYOUT", nullptr},
    {"MASS", nullptr},
    {"MEASURED", nullptr},
    {"MX", nullptr},
    {"MXR90", nullptr},
    {"MY", nullptr},
    {"MYR90", nullptr},
    {"NETLIST", nullptr},
    {"OUTPUT", nullptr},
    {"PCBLAYOUT", nullptr},
    {"POWER", nullptr},
    {"R0", nullptr},
    {"R180", nullptr},
    {"R270", nullptr},
    {"R90", nullptr},
    {"REQUIRED", nullptr},
    {"RESISTANCE", nullptr},
    {"RIPPER", nullptr},
    {"ROUND", nullptr},
    {"SCHEMATIC", nullptr},
    {"STRANGER", nullptr},
    {"SYMBOLIC", nullptr},
    {"TEMPERATURE", nullptr},
    {"TIE", nullptr},
    {"TIME", nullptr},
    {"TRUNCATE", nullptr},
    {"UPPERCENTER", nullptr},
    {"UPPERLEFT", nullptr},
    {"UPPERRIGHT", nullptr},
    {"VOLTAGE", nullptr},
    {"abs", "numberValue"},
    {"acLoad", "miNoMaxValue/miNoMaxDisplay"},
    {"actual", "identifier"},
    {"after", "miNoMaxValue {logicAssign, follow, maintain, comment, userData}"},
    {"and", "{booleanValue}"},
    {"annotate", "stringValue/stringDisplay"},
    {"apply", "cycle {logicInput, logicOutput, comment, userData}"},
    {"arc", "pointValue pointValue pointValue"},
    {"array", "nameDef integerValue {integerValue}"},
    {"arrayMacro", "plug"},
    {"arrayRelatedInfo", "arrayMacro/arraySite/baseArray {comment, userData}"},
    {"arraySite", "socket"},
    {"assign", "valueNameRef typedValue"},
    {"atLeast", "numberValue"},
    {"atMost", "numberValue"},
    {"author", "stringToken"},
    {"baseArray", ""},
    {"becomes", "nameRef/logicList/logicOneOf"},
    {"between", "atLeast/greaterThan atMost/lessThan"},
    {"block", "{statement}"},
    {"boolean", "{booleanValue, booleanDisplay, boolean}"},
    {"booleanDisplay", "booleanValue {display}"},
    {"booleanMap", "booleanValue"},
    {"borderPattern", "integerValue integerValue boolean"},
    {"borderWidth", "integerValue"},
    {"boundingBox", "rectangle"},
    {"build", "identifier {literal, actual, build, forEach, comment}"},
    {"ceiling", "numberValue"},
    {"cell", "nameDef cellType {once status, view, once viewMap, property, comment, userData}"},
    {"cellRef", "nameRef [libraryRef]"},
    {"cellType", "one identifier among GENERIC, TIE, RIPPER"},
    {"change", "nameRefOrMember/portRef/portList [transition/becomes]"},
    {"circle", "pointValue pointValue {property}"},
    {"collector", ""},
    {"color", "scaledInteger scaledInteger scaledInteger"},
    {"comment", "{stringToken}"},
    {"commentGraphics", "{annotate, figure, instance, once boundingBox, property, comment, userData}"},
    {"compound", "{nameRef}"},
    {"concat", "{stringValue}"},
    {"connectLocation", "{figure}"},
    {"constant", "nameDefOrArray typedValue"},
    {"constraint", "booleanValue {property}"},
    {"contents", "{instance, offPageConnector, figure, section, net, netBundle, page, commentGraphics, portImplementation, timing, simulate, when, follow, logicPort, once boundingBox, constant, constraint, variable, assign, block, if, iterate, while, property, comment, userData}"},
    {"cornerType", "one identifier among EXTEND, ROUND, TRUNCATE"},
    {"criticality", "integerValue/integerDisplay"},
    {"currentMap", "miNoMaxValue"},
    {"curve", "{arc, pointValue}"},
    {"cycle", "integerValue [duration]"},
    {"dataOrigin", "stringToken [version]"},
    {"dcFaninLoad", "numberValue/numberDisplay"},
    {"dcFanoutLoad", "numberValue/numberDisplay"},
    {"dcMaxFanin", "numberValue/numberDisplay"},
    {"dcMaxFanout", "numberValue/numberDisplay"},
    {"delay", "miNoMaxValue/miNoMaxDisplay"},
    {"delta", "{pointValue}"},
    {"derivation", "one identifier among CALCULATED, MEASURED, REQUIRED"},
    {"design", "nameDef cellRef {once status, property, comment, userData}"},
    {"designator", "stringValue/stringDisplay"},
    {"difference", "figureGroupRef/figureOp {figureGroupRef, figureOp}"},
    {"direction", "one identifier among INOUT, INPUT, OUTPUT"},
    {"display", "nameRef/figureGroupOverride [justify] [orientation] [origin]"},
    {"divide", "numberValue {numberValue}"},
    {"dominates", "{nameRef}"},
    {"dot", "pointValue {property}"},
    {"duration", "numberValue"},
    {"e", "integerToken integerToken"},
    {"edif", "nameDef edifVersion edifLevel keywordMap {once status, external, library, design, comment, userData}"},
    {"edifLevel", "integerToken"},
    {"edifVersion", "integerToken integerToken integerToken"},
    {"else", "{statement}"},
    {"enclosureDistance", "nameDef figureGroupObject figureGroupObject range/singleValueSet {comment, userData}"},
    {"endType", "one identifier among EXTEND, ROUND, TRUNCATE"},
    {"entry", "match/change/steady logicRef/portRef/noChange/table [delay/loadDelay]"},
    {"equal", "numberValue {numberValue}"},
    {"escape", ""},
    {"event", "portRef/portList/portGroup/netRef/netGroup {transition, becomes}"},
    {"exactly", "numberValue"},
    {"external", "nameDef edifLevel technology {once status, cell, comment, userData}"},
    {"fabricate", "nameDef nameRef"},
    {"false", ""},
    {"figure", "nameRef/figureGroupOverride {circle, dot, openShape, path, polygon, rectangle, shape, comment, userData}"},
    {"figureArea", "nameDef figureGroupObject range/singleValueSet {comment, userData}"},
    {"figureGroup", "nameDef {once cornerType, once endType, once pathWidth, once borderWidth, once color, once fillPattern, once borderPattern, once textHeight, once visible, includeFigureGroup, property, comment, userData}"},
    {"figureGroupObject", "nameRef/figureGroupRef/figureOp"},
    {"figureGroupOverride", "nameRef {once cornerType, once endType, once pathWidth, once borderWidth, once color, once fillPattern, once borderPattern, once textHeight, once visible, property, comment, userData}"},
    {"figureGroupRef", "nameRef [libraryRef]"},
    {"figurePerimeter", "nameDef figureGroupObject range/singleValueSet {comment, userData}"},
    {"figureWidth", "nameDef figureGroupObject range/singleValueSet {comment, userData}"},
    {"fillPattern", "integerValue integerValue boolean"},
    {"fix", "numberValue"},
    {"floor", "numberValue"},
    {"follow", "nameRefOrMember/portRef portRef/table [delay/loadDelay]"},
    {"forEach", "identifier/formalList {build, actual, literal, forEach, comment}"},
    {"forbiddenEvent", "timeInterval {event}"},
    {"formal", "identifier {optional, collector}"},
    {"formalList", "{identifier}"},
    {"generate", "{literal, actual, build, forEach, comment}"},
    {"globalPortRef", "nameRefOrMember"},
    {"greaterThan", "numberValue"},
    {"gridMap", "numberValue numberValue"},
    {"if", "booleanValue then [else]"},
    {"ignore", ""},
    {"includeFigureGroup", "figureGroupRef/figureOp"},
    {"increasing", "numberValue {numberValue}"},
    {"initial", ""},
    {"instance", "nameDefOrArray viewRef/viewList {once transform, parameterAssign, portInstance, once designator, timing, property, comment, userData}"},
    {"instanceBackAnnotate", "instanceRef {once designator, timing, property, comment}"},
    {"instanceGroup", "{instanceRef}"},
    {"instanceMap", "{instanceRef, instanceGroup, comment, userData}"},
    {"instanceRef", "nameRefOrMember [instanceRef/viewRef]"},
    {"integer", "{integerValue, integerDisplay, integer}"},
    {"integerDisplay", "integerValue {display}"},
    {"interFigureGroupSpacing", "nameDef figureGroupObject figureGroupObject range/singleValueSet {comment, userData}"},
    {"interface", "{port, portBundle, once symbol, once protectionFrame, once arrayRelatedInfo, parameter, joined, mustJoin, weakJoined, permutable, timing, simulate, once designator, constant, constraint, variable, assign, block, if, iterate, while, property, comment, userData}"},
    {"intersection", "figureGroupRef/figureOp {figureGroupRef, figureOp}"},
    {"intraFigureGroupSpacing", "nameDef figureGroupObject range/singleValueSet {comment, userData}"},
    {"inverse", "figureGroupRef/figureOp"},
    {"isolated", ""},
    {"iterate", "{statement}"},
    {"joined", "{portRef, portList, globalPortRef}"},
    {"justify", "one identifier among UPPERLEFT, UPPERCENTER, UPPERRIGHT, CENTERLEFT, CENTERCENTER, CENTERRIGHT, LOWERLEFT, LOWERCENTER, LOWERRIGHT"},
    {"keywordAlias", "identifier identifier"},
    {"keywordDefine", "identifier keywordParameters generate"},
    {"keywordDisplay", "identifier {display}"},
    {"keywordLevel", "integerToken"},
    {"keywordMap", "keywordLevel {keywordAlias, keywordDefine, comment}"},
    {"keywordParameters", "{formal}"},
    {"lessThan", "numberValue"},
    {"library", "nameDef edifLevel technology {once status, cell, comment, userData}"},
    {"libraryRef", "nameRef"},
    {"listOfNets", "{net}"},
    {"listOfPorts", "{port, portBundle}"},
    {"literal", "{integerToken, stringToken, identifier, anyForm}"},
    {"loadDelay", "miNoMaxValue/miNoMaxDisplay miNoMaxValue/miNoMaxDisplay"},
    {"logicAssign", "nameRefOrMember/portRef portRef/logicRef/table [delay/loadDelay]"},
    {"logicInput", "nameRefOrMember/portRef/portList logicWaveform"},
    {"logicList", "{nameRef, logicOneOf, ignore}"},
    {"logicMapInput", "{logicRef}"},
    {"logicMapOutput", "{logicRef}"},
    {"logicOneOf", "{nameRef, logicList}"},
    {"logicOutput", "nameRefOrMember/portRef/portList logicWaveform"},
    {"logicPort", "skipped"},
    {"logicRef", "nameRef [libraryRef]"},
    {"logicValue", "nameDef {once voltageMap, once currentMap, once booleanMap, once compound, once weak, once strong, once dominates, once logicMapOutput, once logicMapInput, once isolated, resolves, property, comment, userData}"},
    {"logicWaveform", "{nameRef, logicList, logicOneOf, ignore}"},
    {"maintain", "nameRefOrMember/portRef [delay/loadDelay]"},
    {"match", "nameRefOrMember/portRef/portList nameRef/logicList/logicOneOf"},
    {"max", "numberValue {numberValue}"},
    {"member", "nameRef integerValue {integerValue}"},
    {"miNoMax", "{miNoMaxValue, miNoMaxDisplay, miNoMax}"},
    {"miNoMaxDisplay", "miNoMaxValue {display}"},
    {"min", "numberValue {numberValue}"},
    {"mnm", "numberValue/undefined/unconstrained numberValue/undefined/unconstrained numberValue/undefined/unconstrained"},
    {"mod", "integerValue integerValue"},
    {"multipleValueSet", "{rangeVector}"},
    {"mustJoin", "{portRef, portList, weakJoined, joined}"},
    {"name", "identifier {display}"},
    {"negate", "numberValue"},
    {"net", "nameDefOrArray joined {once criticality, netDelay, figure, net, instance, commentGraphics, property, comment, userData}"},
    {"netBackAnnotate", "netRef {netDelay, once criticality, property, comment}"},
    {"netBundle", "nameDefOrArray listOfNets {figure, commentGraphics, property, comment, userData}"},
    {"netDelay", "derivation delay {transition, becomes}"},
    {"netGroup", "{nameRefOrMember, netRef}"},
    {"netMap", "{netRef, netGroup, comment, userData}"},
    {"netRef", "nameRefOrMember {netRef, instanceRef, viewRef}"},
    {"noChange", ""},
    {"nonPermutable", "{portRef, permutable}"},
    {"not", "booleanValue"},
    {"notAllowed", "nameDef figureGroupObject {comment, userData}"},
    {"notchSpacing", "nameDef figureGroupObject range/singleValueSet {comment, userData}"},
    {"number", "{numberValue, numberDisplay, number}"},
    {"numberDefinition", "{scale, once gridMap, comment}"},
    {"numberDisplay", "numberValue {display}"},
    {"offPageConnector", "nameDefOrArray {once unused, property, comment, userData}"},
    {"offsetEvent", "event numberValue"},
    {"openShape", "curve {property}"},
    {"optional", "literal/actual/build"},
    {"or", "{booleanValue}"},
    {"orientation", "one identifier among R0, R90, R180, R270, MX, MY, MYR90, MXR90"},
    {"origin", "pointValue"},
    {"overhangDistance", "nameDef figureGroupObject figureGroupObject range/singleValueSet {comment, userData}"},
    {"overlapDistance", "nameDef figureGroupObject figureGroupObject range/singleValueSet {comment, userData}"},
    {"oversize", "integerValue figureGroupRef/figureOp cornerType"},
    {"owner", "stringToken"},
    {"page", "nameDefOrArray {instance, net, netBundle, commentGraphics, portImplementation, once pageSize, once boundingBox, constant, constraint, variable, assign, block, if, iterate, while, comment, userData}"},
    {"pageSize", "rectangle"},
    {"parameter", "nameDefOrArray typedValue [unit]"},
    {"parameterAssign", "valueNameRef typedValue"},
    {"parameterDisplay", "valueNameRef {display}"},
    {"path", "pointList {property}"},
    {"pathDelay", "delay {event}"},
    {"pathWidth", "integerValue"},
    {"permutable", "{portRef, permutable, nonPermutable}"},
    {"physicalDesignRule", "{figureWidth, figureArea, rectangleSize, figurePerimeter, overlapDistance, overhangDistance, enclosureDistance, interFigureGroupSpacing, intraFigureGroupSpacing, notchSpacing, notAllowed, figureGroup, comment, userData}"},
    {"plug", "{socketSet}"},
    {"point", "{pointValue, pointDisplay, point}"},
    {"pointDisplay", "pointValue {display}"},
    {"pointList", "{pointValue}"},
    {"pointSubtract", "pointValue {pointValue}"},
    {"pointSum", "{pointValue}"},
    {"polygon", "pointList {property}"},
    {"port", "nameDefOrArray {once direction, once unused, once designator, once dcFaninLoad, once dcFanoutLoad, once dcMaxFanin, once dcMaxFanout, once acLoad, portDelay, property, comment, userData}"},
    {"portBackAnnotate", "portRef {once designator, once dcFaninLoad, once dcFanoutLoad, once dcMaxFanin, once dcMaxFanout, once acLoad, portDelay, property, comment}"},
    {"portBundle", "nameDefOrArray listOfPorts {property, comment, userData}"},
    {"portDelay", "derivation delay/loadDelay {transition, becomes}"},
    {"portGroup", "{nameRefOrMember, portRef}"},
    {"portImplementation", "nameRefOrMember/portRef {once connectLocation, figure, instance, commentGraphics, propertyDisplay, keywordDisplay, property, comment, userData}"},
    {"portInstance", "nameRefOrMember/portRef {once unused, once designator, once dcFaninLoad, once dcFanoutLoad, once dcMaxFanin, once dcMaxFanout, once acLoad, portDelay, property, comment, userData}"},
    {"portList", "{nameRefOrMember, portRef}"},
    {"portListAlias", "nameDefOrArray portList"},
    {"portMap", "{portRef, portGroup, comment, userData}"},
    {"portRef", "nameRefOrMember [portRef/instanceRef/viewRef]"},
    {"product", "{numberValue}"},
    {"program", "stringToken [version]"},
    {"property", "nameDef typedValue {once owner, once unit, property, comment}"},
    {"propertyDisplay", "nameRef {display}"},
    {"protectionFrame", "{portImplementation, figure, instance, commentGraphics, once boundingBox, propertyDisplay, keywordDisplay, parameterDisplay, property, comment, userData}"},
    {"pt", "integerValue integerValue"},
    {"rangeVector", "{range, singleValueSet}"},
    {"rectangle", "pointValue pointValue {property}"},
    {"rectangleSize", "nameDef figureGroupObject rangeVector/multipleValueSet {comment, userData}"},
    {"rename", "identifier/name stringToken/stringDisplay"},
    {"resolves", "{nameRef}"},
    {"scale", "numberValue numberValue unit"},
    {"scaleX", "integerValue integerValue"},
    {"scaleY", "integerValue integerValue"},
    {"section", "stringValue {stringValue, section, instance}"},
    {"shape", "curve {property}"},
    {"simulate", "skipped"},
    {"simulationInfo", "skipped"},
    {"singleValueSet", "{range}"},
    {"site", "viewRef [transform]"},
    {"socket", "[symmetry]"},
    {"socketSet", "symmetry {site}"},
    {"status", "{written, comment, userData}"},
    {"steady", "nameRefOrMember/portRef/portList duration [transition/becomes]"},
    {"strictlyIncreasing", "numberValue {numberValue}"},
    {"string", "{stringValue, stringDisplay, string}"},
    {"stringDisplay", "stringValue {display}"},
    {"strong", "nameRef"},
    {"subtract", "numberValue {numberValue}"},
    {"sum", "{numberValue}"},
    {"symbol", "{portImplementation, figure, annotate, instance, commentGraphics, once pageSize, once boundingBox, propertyDisplay, keywordDisplay, parameterDisplay, property, comment, userData}"},
    {"symmetry", "{transform}"},
    {"table", "{entry, once tableDefault}"},
    {"tableDefault", "logicRef/portRef/noChange/table [delay/loadDelay]"},
    {"technology", "numberDefinition {figureGroup, fabricate, once simulationInfo, once physicalDesignRule, constant, constraint, block, if, iterate, while, comment, userData}"},
    {"textHeight", "integerValue"},
    {"then", "{statement}"},
    {"timeInterval", "event/offsetEvent event/offsetEvent/duration"},
    {"timeStamp", "integerToken integerToken integerToken integerToken integerToken integerToken"},
    {"timing", "skipped"},
    {"transform", "[scaleX] [scaleY] [delta] [orientation] [origin]"},
    {"transition", "nameRef/logicList/logicOneOf nameRef/logicList/logicOneOf"},
    {"trigger", "skipped"},
    {"true", ""},
    {"unconstrained", ""},
    {"undefined", ""},
    {"union", "figureGroupRef/figureOp {figureGroupRef, figureOp}"},
    {"unit", "one identifier among ANGLE, CAPACITANCE, CONDUCTANCE, CHARGE, CURRENT, DISTANCE, ENERGY, FLUX, FREQUENCY, INDUCTANCE, MASS, POWER, RESISTANCE, TEMPERATURE, TIME, VOLTAGE"},
    {"unused", ""},
    {"userData", "skipped"},
    {"variable", "nameDefOrArray typedValue"},
    {"version", "stringToken"},
    {"view", "nameDef viewType interface {once status, once contents, comment, property, userData}"},
    {"viewList", "{viewRef, viewList}"},
    {"viewMap", "{portMap, portBackAnnotate, instanceMap, instanceBackAnnotate, netMap, netBackAnnotate, comment, userData}"},
    {"viewRef", "nameRef [cellRef]"},
    {"viewType", "one identifier among BEHAVIOR, DOCUMENT, GRAPHIC, LOGICMODEL, MASKLAYOUT, NETLIST, PCBLAYOUT, SCHEMATIC, STRANGER, SYMBOLIC"},
    {"visible", "booleanValue"},
    {"voltageMap", "skipped"},
    {"waveValue", "skipped"},
    {"weak", "skipped"},
    {"weakJoined", "{portRef, portList, joined}"},
    {"when", "skipped"},
    {"while", "booleanValue {statement}"},
    {"written", "timeStamp {once author, once program, once dataOrigin, property, comment, userData}"},
    {"xCoord", "pointValue"},
    {"xor", "{booleanValue}"},
    {"yCoord", "pointValue"},
};

// The value classes, in the order of the GrammarClass constants first.
const RuleText kClasses[] = {
    {"identifier", nullptr},
    {"integerToken", nullptr},
    {"stringToken", nullptr},
    {"anyForm", nullptr},
    {"statement", "block/comment/constant/constraint/if/iterate/userData/while/escape"},
    {"valueNameRef", "nameRef/member"},
    {"nameDef", "identifier/name/rename"},
    {"nameRef", "identifier/name"},
    {"nameDefOrArray", "nameDef/array"},
    {"nameRefOrMember", "nameRef/member"},
    {"scaledInteger", "integerToken/e"},
    {"integerValue", "integerToken/valueNameRef/floor/ceiling/fix/mod/xCoord/yCoord/abs/max/min/negate/product/"
                     "subtract/sum"},
    {"numberValue", "scaledInteger/valueNameRef/floor/ceiling/fix/mod/xCoord/yCoord/divide/abs/max/min/negate/"
                    "product/subtract/sum"},
    {"miNoMaxValue", "numberValue/mnm"},
    {"pointValue", "pt/valueNameRef/pointSum/pointSubtract"},
    {"stringValue", "stringToken/valueNameRef/concat"},
    {"booleanValue", "false/true/valueNameRef/and/or/not/xor/equal/increasing/strictlyIncreasing"},
    {"typedValue", "boolean/integer/miNoMax/number/point/string"},
    {"range", "atLeast/atMost/between/exactly/greaterThan/lessThan"},
    {"figureOp", "difference/intersection/inverse/oversize/union"},
};

// The further statements of the innermost enclosing contents, interface or page.
struct StatementContext {
  // Must be a form of kRules; compile() turns it into its number and reports a text it can't find.
  const char *keyword;
  // A bit mask of IN_ flags, combined with | when the statement is accepted in more than one kind
  // of enclosing form.
  int contexts;
};
// These rows add to the statement class, whose members, such as block, if and while, carry no
// context. A figure, for instance, is accepted as a nested statement under contents but not under
// interface or page, while variable is accepted under all three.
const StatementContext kStatementContexts[] = {
    {"property", IN_INTERFACE},
    {"figure", IN_CONTENTS},
    {"follow", IN_CONTENTS},
    {"logicPort", IN_CONTENTS},
    {"offPageConnector", IN_CONTENTS},
    {"section", IN_CONTENTS},
    {"when", IN_CONTENTS},
    {"simulate", IN_CONTENTS | IN_INTERFACE},
    {"timing", IN_CONTENTS | IN_INTERFACE},
    {"commentGraphics", IN_CONTENTS | IN_PAGE},
    {"instance", IN_CONTENTS | IN_PAGE},
    {"net", IN_CONTENTS | IN_PAGE},
    {"netBundle", IN_CONTENTS | IN_PAGE},
    {"portImplementation", IN_CONTENTS | IN_PAGE},
    {"variable", IN_CONTENTS | IN_INTERFACE | IN_PAGE},
    {"assign", IN_CONTENTS | IN_INTERFACE | IN_PAGE},
};

// Taken from the table itself, so that compile() can check it against the separately declared
// EDIF_BUILTIN_KEYWORDS.
constexpr int kRuleCount = sizeof kRules / sizeof kRules[0];

// Turns the text tables into the numbered structures of one Grammar, which it fills but does not
// own. An error adds a line to the problem text and the work goes on, so one run reports as many
// mistakes of the table as it can. The compiler is needed just while compile() runs; its maps from
// text to number go away with it.
struct Compiler {
  Grammar &g;
  // Keyword numbers start at 1 but class numbers at 0, so a class lookup has to be judged by the
  // iterator and not by a nonzero number. std::less<> lets find take a string_view without
  // building a std::string first.
  std::map<std::string, int, std::less<>> keywords, classes;

  // One line per problem, each ended by a newline. An empty text is the sign of a good table, so
  // nothing but real errors may be added here.
  void problem(const std::string &text) { g.problems += text + "\n"; }

  // Gives the number of a built-in keyword, or 0 after recording a problem. Callers must test for
  // 0 before using the number to look at g.rules. The argument where names the row or purpose
  // being compiled and serves the message only.
  int keyword(std::string_view word, const char *where) {
    auto k = keywords.find(word);
    if (k == keywords.end()) {
      problem(std::string(where) + ": unknown keyword '" + std::string(word) + "'");
      return 0;
    }
    // In range for g.rules, since compile() enters just those keywords whose rule it has also set
    // up.
    return k->second;
  }

  // Resolves one word of a contents string to a class or a form keyword. The result holds whether
  // it is a class, whether it was marked once, and the number in the respective numbering:
  // "nameDef" gives {true, false, 6}, as it is the seventh row of kClasses, and "once status"
  // gives {false, true, the number of status}.
  GrammarSymbol symbol(std::string_view word, const char *where) {
    // The blank is part of the prefix, so a name that merely begins with these four letters would
    // not be cut. The marker reaches this point attached to its word because repeated items are
    // split at commas, not at blanks.
    bool once = word.starts_with("once ");
    if (once) word.remove_prefix(5);
    // Classes are looked up first, so a class would hide a keyword of the same text; compile()
    // reports such a clash. The class map has to be complete before the first call, or a class
    // name would be taken for an unknown keyword.
    if (auto c = classes.find(word); c != classes.end()) return {true, once, c->second};
    // Not a class, so it has to be a keyword that opens a form.
    int k = keyword(word, where);
    // Value keywords such as INPUT open no form and belong in an "one identifier among" list. The
    // test of k avoids a second message for a word that keyword() has already reported.
    if (k && !g.rules[k].form) problem(std::string(where) + ": value keyword '" + std::string(word) + "' as a form");
    // An unknown word still yields a symbol, with number 0. The recorded problem is what keeps
    // such a grammar from being used.
    return {false, once, k};
  }

  // Strips blanks only, not tabs or line ends. The result is a view into the same characters, and
  // a text of nothing but blanks becomes empty.
  static std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  }

  // Words separated by sep, each made a symbol.
  std::vector<GrammarSymbol> symbols(std::string_view text, char sep, const char *where) {
    // Filled in text order, which is the order in which alternatives are tried.
    std::vector<GrammarSymbol> out;
    // An empty text gives an empty list and no problem.
    while (!text.empty()) {
      // For the last word end is npos, and substr(0, npos) then takes all that is left.
      size_t end = text.find(sep);
      std::string_view word = trim(text.substr(0, end));
      // Reached when two separators follow each other or only blanks stand between them, as in "a,
      // , b".
      if (word.empty())
        problem(std::string(where) + ": empty item");
      else
        out.push_back(symbol(word, where));
      // Has to come before the removal below: npos + 1 wraps to 0, so nothing would be removed and
      // the loop would not end.
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
    return out;
  }

  // Compiles the contents of one row into rule.elements, in the order the form's items must
  // appear. The row of portRef, "nameRefOrMember [portRef/instanceRef/viewRef]", becomes a ONE
  // element with one alternative and an OPTIONAL element with three; that of array, "nameDef
  // integerValue {integerValue}", becomes ONE, ONE and REPEAT. Class names, class numbers and the
  // form flags must be in place before this is called.
  void production(GrammarRule &rule, std::string_view text, const char *where) {
    static constexpr std::string_view kAmong = "one identifier among ";
    // Has to be the whole contents; the word can't be combined with other items. The rule keeps no
    // elements, just the flag.
    if (text == "skipped") {
      rule.skipped = true;
      return;
    }
    // Such a list takes up the whole contents, so no further item can follow it in the row.
    if (text.starts_with(kAmong)) {
      // The whole list makes a single VALUE element, because the form holds exactly one of the
      // words.
      GrammarElement e{GrammarElement::VALUE, {}};
      // The first word follows the prefix directly. From "INOUT, INPUT, OUTPUT" the first round
      // finds the comma at 5 and removes 6 characters; the blank left before INPUT is trimmed in
      // the next round.
      for (std::string_view rest = text.substr(kAmong.size()); !rest.empty();) {
        size_t end = rest.find(',');
        // Uses keyword() rather than symbol(), which would report a value keyword as a mistake and
        // would also accept class names.
        int k = keyword(trim(rest.substr(0, end)), where);
        // The reverse of the check in symbol(): here a keyword that opens a form is the error,
        // since the recognizer is to find a bare identifier.
        if (k && g.rules[k].form) problem(std::string(where) + ": a value that is no value keyword");
        e.alternatives.push_back({false, false, k});
        // Without a further comma the rest is emptied, which ends the loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      }
      rule.elements.push_back(e);
      return;
    }
    // Trimming on each round drops the blank left after the previous item. Contents of "" do not
    // enter the loop, so the rule ends up with no elements.
    while (!(text = trim(text)).empty()) {
      // close stays 0 for an item without brackets, which selects the plain branch further down.
      char open = text.front(), close = open == '{' ? '}' : open == '[' ? ']' : 0;
      if (close) {
        // The first closing character ends the group, so groups can't be nested. A choice between
        // longer sequences has to be put into a form or class of its own.
        size_t end = text.find(close);
        // There is no telling where the next item would begin, so the rest of this row is given
        // up; the other rows are still compiled.
        if (end == std::string_view::npos) {
          problem(std::string(where) + ": unclosed " + open);
          return;
        }
        // Leaves out both brackets. In "[delay/loadDelay]" the closing one is at 16, so 15
        // characters from position 1 are taken.
        std::string_view inner = text.substr(1, end - 1);
        // The separator depends on the bracket: commas in braces, slashes in square brackets. The
        // wrong one becomes part of the word, which then turns up as an unknown keyword.
        if (close == '}')
          rule.elements.push_back({GrammarElement::REPEAT, symbols(inner, ',', where)});
        else
          rule.elements.push_back({GrammarElement::OPTIONAL, symbols(inner, '/', where)});
        text.remove_prefix(end + 1);
        continue;
      }
      // A plain item runs to the next blank, so its alternatives must be written without blanks
      // around the slash. The contents of loadDelay thus become two ONE elements of two
      // alternatives each.
      size_t end = text.find(' ');
      rule.elements.push_back({GrammarElement::ONE, symbols(text.substr(0, end), '/', where)});
      // The blank itself is left for the trim at the top of the loop.
      text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    }
  }

  // Runs in passes whose order matters. Keywords are numbered and marked as forms first, then
  // classes are numbered, and only then are contents strings resolved, because a row may name
  // keywords and classes that stand later in the tables. Statement contexts and the reader's own
  // keywords need just the finished keyword map.
  void compile() {
    // A wrong count does not stop the run; the loops below go up to the smaller of the two
    // numbers, so rules is not indexed beyond EDIF_BUILTIN_KEYWORDS.
    if (kRuleCount != EDIF_BUILTIN_KEYWORDS)
      problem("the table has " + std::to_string(kRuleCount) + " keywords, not " +
              std::to_string(EDIF_BUILTIN_KEYWORDS));
    for (int i = 0; i < kRuleCount && i < EDIF_BUILTIN_KEYWORDS; ++i) {
      // Equal neighbours fail here as well, because the order must be strictly rising. The test of
      // i spares the first row, which has no predecessor.
      if (i && strcmp(kRules[i - 1].keyword, kRules[i].keyword) >= 0)
        problem(std::string("'") + kRules[i].keyword + "' is out of strcmp order");
      // Also finds two equal texts that are not neighbours. The map keeps the number of the first
      // one.
      if (!keywords.emplace(kRules[i].keyword, i + 1).second)
        problem(std::string("'") + kRules[i].keyword + "' twice");
      // Tested against null and not for emptiness, so that a row with "" counts as a form.
      // symbol() and production() depend on this flag for their checks.
      g.rules[i + 1].form = kRules[i].contents != nullptr;
    }
    // A class number is the plain row index, without the offset of one that keywords have. The
    // first rows must therefore stay in step with the GrammarClass constants.
    for (size_t c = 0; c < sizeof kClasses / sizeof kClasses[0]; ++c) {
      classes.emplace(kClasses[c].keyword, static_cast<int>(c));
      g.class_names.push_back(kClasses[c].keyword);
      // Without this check symbol() would silently prefer the class, and the keyword could not be
      // named in any contents string.
      if (keywords.count(kClasses[c].keyword)) problem(std::string("class '") + kClasses[c].keyword + "' is a keyword");
    }
    // Gives every class a list, so that the token classes at the head of the table have an empty
    // one rather than none.
    g.classes.resize(g.class_names.size());
    // Kept apart from the loop that numbers the classes, since the contents of a class may name
    // any other class.
    for (size_t c = 0; c < g.classes.size(); ++c)
      if (kClasses[c].contents) g.classes[c] = symbols(kClasses[c].contents, '/', kClasses[c].keyword);
    // The same bounds as in the numbering loop, so a rule is filled in just where its keyword has
    // a number. annotate, for example, refers to stringDisplay, which gets its number long after
    // it; that is why this can't be done in the first loop.
    for (int i = 0; i < kRuleCount && i < EDIF_BUILTIN_KEYWORDS; ++i)
      if (kRules[i].contents) production(g.rules[i + 1], kRules[i].contents, kRules[i].keyword);
    // Stored as pairs of keyword number and context mask. The text "statement" marks a bad name in
    // the problem text as coming from this table.
    for (const StatementContext &s : kStatementContexts)
      g.statement_context.emplace_back(keyword(s.keyword, "statement"), s.contexts);
    // Ties a keyword text to the Grammar field that is to receive its number. The pointer to
    // member lets one loop fill all the fields, so that no keyword number has to be written out by
    // hand and a shifted table needs no change here.
    struct Special {
      int Grammar::*slot;
      const char *keyword;
    };
    // A keyword that the reader refers to through a kw_ field needs a row here; declaring the
    // field alone does not give it its number.
    const Special specials[] = {
        {&Grammar::kw_assign, "assign"},
        {&Grammar::kw_parameter_assign, "parameterAssign"},
        {&Grammar::kw_contents, "contents"},
        {&Grammar::kw_interface, "interface"},
        {&Grammar::kw_page, "page"},
        {&Grammar::kw_external, "external"},
        {&Grammar::kw_view, "view"},
        {&Grammar::kw_edif, "edif"},
        {&Grammar::kw_keyword_alias, "keywordAlias"},
        {&Grammar::kw_keyword_define, "keywordDefine"},
        {&Grammar::kw_keyword_parameters, "keywordParameters"},
        {&Grammar::kw_generate, "generate"},
        {&Grammar::kw_formal, "formal"},
        {&Grammar::kw_optional, "optional"},
        {&Grammar::kw_collector, "collector"},
        {&Grammar::kw_actual, "actual"},
        {&Grammar::kw_build, "build"},
        {&Grammar::kw_literal, "literal"},
        {&Grammar::kw_for_each, "forEach"},
        {&Grammar::kw_formal_list, "formalList"},
        {&Grammar::kw_rename, "rename"},
        {&Grammar::kw_array, "array"},
    };
    // A misspelt text sets its slot to 0 and leaves a problem that begins with "reader".
    for (const Special &s : specials) g.*s.slot = keyword(s.keyword, "reader");
  }
};

}  // namespace

// Reads the static table directly, so it works without a compiled grammar. Numbers count from 1:
// builtin_keyword(1) is "ANGLE", while 0, negative numbers and those past the table give null. The
// text lives as long as the program and must not be freed.
const char *builtin_keyword(int n) { return n >= 1 && n <= kRuleCount ? kRules[n - 1].keyword : nullptr; }

// Passes the keyword texts to key_hash in table order, so the call for index i concerns keyword
// number i + 1. It uses kRules alone and must not call grammar(), whose static is still being
// initialized when this runs from there.
void parse_init() {
  for (int i = 0; i < kRuleCount; ++i) key_hash(kRules[i].keyword, 1);
}

// The shared grammar, compiled on the first call and handed out unchanged afterwards. Even a table
// with mistakes gives an object here, so a caller has to look at its problem text before relying
// on the rules.
const Grammar &grammar() {
  // The lambda is called on the spot, and the language guarantees that a local static is
  // initialized once even if several threads arrive together; the others wait for it to finish.
  static Grammar *compiled = [] {
    // Held by a plain pointer and not deleted, so references to it stay valid even while other
    // static objects are destroyed at exit.
    auto *g = new Grammar();
    // A temporary with two empty maps: they last until the end of this statement, while the
    // results stay in *g.
    Compiler{*g, {}, {}}.compile();
    parse_init();
    return g;
  }();
  return *compiled;
}

// Empty when the table is sound, else one line per problem. The first call may compile the
// grammar. The pointer leads into the shared object and remains valid for the rest of the run.
const char *grammar_problems() { return grammar().problems.c_str(); }

}  // namespace edif
