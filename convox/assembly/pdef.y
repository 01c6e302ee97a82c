/* PDEF 2.0 cluster files: the header of seven entries in their order, file
 * attributes, then clusters of clusters and cells.  The file is checked and
 * nothing is built: there are no actions.
 */
%{
#include <cstdio>
#include <cstring>

#include "pdef_read.h"
#include "ygrammar.h"

static void pdef_syntax_error(const char *message, int state, int token);
#define YYERROR_CALL(msg) pdef_syntax_error(msg, yystate, yychar)
int PDEF_yylex();
%}

%union {
  const char *text;
}

%token CELL CLUSTER CLUSTERFILE DATE DESIGN DISTANCE_UNIT DIVIDER FIXED_BOUNDS FIXED_LOGIC
%token FIXED_PLACEMENT LOC MAX_HALF_PERIMETER MAX_UTILIZATION MAX_X_PERIMETER MAX_Y_PERIMETER NAME
%token NAMEPREFIX OBSTRUCTION ORIENT PDEFVERSION PROGRAM RESTRICTION ROUTE_PERCENTAGE ROW_ORIENT
%token UTILIZATION VENDOR VERSION WIRE_LOAD X_BOUNDS Y_BOUNDS horizontal vertical
%token <text> QSTRING IDENTIFIER HCHAR RNUMBER DNUMBER

%start pdef_file

%%

pdef_file
	: '(' CLUSTERFILE header file_attributes cluster clusters ')'
	;

header	: pdef_version design date vendor program version divider
	;

pdef_version : '(' PDEFVERSION ')' | '(' PDEFVERSION QSTRING ')' ;
design	: '(' DESIGN ')' | '(' DESIGN QSTRING ')' ;
date	: '(' DATE ')' | '(' DATE QSTRING ')' ;
vendor	: '(' VENDOR ')' | '(' VENDOR QSTRING ')' ;
program	: '(' PROGRAM ')' | '(' PROGRAM QSTRING ')' ;
version	: '(' VERSION ')' | '(' VERSION QSTRING ')' ;
divider	: '(' DIVIDER ')' | '(' DIVIDER HCHAR ')' ;

number	: DNUMBER | RNUMBER ;

file_attributes
	: /* empty */
	| file_attributes file_attribute
	;

file_attribute
	: '(' NAMEPREFIX DNUMBER QSTRING ')'
	| '(' DISTANCE_UNIT number ')'
	| '(' ROUTE_PERCENTAGE DNUMBER number ')'
	;

clusters
	: /* empty */
	| clusters cluster
	;

/* The members follow the attributes: either list may be empty. */
cluster	: '(' CLUSTER name cluster_attributes ')'
	| '(' CLUSTER name cluster_attributes members ')'
	;

name	: '(' NAME QSTRING ')'
	| '(' NAME IDENTIFIER ')'
	| '(' NAME DNUMBER QSTRING ')'
	| '(' NAME DNUMBER IDENTIFIER ')'
	;

cluster_attributes
	: /* empty */
	| cluster_attributes cluster_attribute
	;

cluster_attribute
	: '(' WIRE_LOAD QSTRING ')'
	| '(' UTILIZATION number ')'
	| '(' MAX_UTILIZATION number ')'
	| '(' X_BOUNDS number number ')'
	| '(' Y_BOUNDS number number ')'
	| '(' MAX_HALF_PERIMETER number ')'
	| '(' MAX_X_PERIMETER number ')'
	| '(' MAX_Y_PERIMETER number ')'
	| '(' RESTRICTION FIXED_LOGIC ')'
	| '(' RESTRICTION FIXED_PLACEMENT ')'
	| '(' RESTRICTION FIXED_BOUNDS ')'
	| '(' ROW_ORIENT vertical ')'
	| '(' ROW_ORIENT horizontal ')'
	| '(' OBSTRUCTION DNUMBER ')'
	;

members	: member
	| members member
	;

member	: cluster
	| cell
	;

cell	: '(' CELL name cell_attributes ')'
	;

cell_attributes
	: /* empty */
	| cell_attributes cell_attribute
	;

cell_attribute
	: '(' X_BOUNDS number number ')'
	| '(' Y_BOUNDS number number ')'
	| '(' ORIENT QSTRING ')'
	| '(' LOC number number ')'
	;

%%

static void pdef_syntax_error(const char *message, int state, int token) {
  char text[YGRAMMAR_TEXT_SIZE];
  if (!strcmp(message, YGRAMMAR_SYNTAX_ERROR)) message = YGRAMMAR_SYNTAX_TEXT(text, state, token);
  pdef_report_syntax(message);
}
