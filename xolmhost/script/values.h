// Value rules of the script language: conversion to declared types, the printed form of values,
// and the operators. Errors are ScriptErrors without a line; the interpreter adds it.
#pragma once

#include <string>

#include "xolmhost/host.h"
#include "xolmhost/script/ast.h"

namespace xolmhost::script {

// The value a variable of this type starts with (0, False, "", Nil ...).
Value DefaultValue(const TypeSpec& type);

// The value converted as an assignment to `what` (a variable or property of that type) converts
// it: numbers between Integer, Single and Double, Integer to Color, Nil to strings and objects.
Value Coerce(Value v, const TypeSpec& type, const std::string& what);

// Doubles to Integer: truncated toward zero, saturated at the Integer range, NaN as 0.
int32_t TruncateToInteger(double d);

// The printed form: integers plainly, Doubles and Singles in their shortest round-trip form,
// True/False, &cRRGGBB, strings as their bytes, Nil. Objects have none.
std::string Format(const Value& v);

bool IsNumber(const Value& v);
double NumberOf(const Value& v);      // throws unless a number
bool Truth(const Value& v, const char* what);  // throws unless a Boolean

// Arithmetic, comparison and Is; And/Or are evaluated by the interpreter (they short-circuit).
Value Apply(Op op, const Value& a, const Value& b);
Value ApplyUnary(Op op, const Value& a);

}  // namespace xolmhost::script
