// Parse and run-time errors of scripts: each reported with the line it belongs to and a message
// that says what is wrong, and nothing leaked when a run stops early.
#include <sstream>

#include "xolmhost/script/interpreter.h"
#include "xolmhost/script/lexer.h"
#include "xolmhost/script/parser.h"
#include "xolmhost/testing.h"

namespace xolmhost::testing {
namespace {

struct ErrorCase {
  const char* script;
  int line;
  const char* message;
};

const ErrorCase kCases[] = {
    // Parsing.
    {"Print x", 1, "x is not declared"},
    {"x = 1", 1, "x is not declared"},
    {"Dim a As Integer\nDim a As String", 2, "a is already declared"},
    {"Dim a As Foo", 1, "unknown type Foo"},
    {"Dim a As New Foo", 1, "unknown class Foo"},
    {"Print 1 +", 1, "expected a value, found end of line"},
    {"Print 1 2", 1, "unexpected number 2 after the statement"},
    {"Print 1, 2", 1, "Print takes one value: join values with + (Print a + \" \" + b; Str(n) for a number)"},
    {"Print \"abc", 1, "unterminated string"},
    {"Print 1 ~ 2", 1, "unexpected character '~'"},
    {"Print &h100000000", 1, "&h literal does not fit 32 bits"},
    {"Print &h10000000000000001", 1, "&h literal does not fit 32 bits"},
    {"Print &c12345", 1, "a colour literal has 6 or 8 hex digits (&cRRGGBB)"},
    {"Print 12abc", 1, "malformed number"},
    {"\xEF\xBB\xBFPrint\nPrint x", 2, "x is not declared"},
    {"Dim i As Integer\nFor i = 1 To 2\nPrint i", 2, "For without Next"},
    {"While True\n", 1, "While without Wend"},
    {"If True Then\nPrint 1\nElse\nPrint 2", 1, "If without End If"},
    {"Next", 1, "Next without For"},
    {"\nEnd If", 2, "End If without If"},
    {"Exit For", 1, "Exit For outside a For loop"},
    {"Dim d As Integer\nFor d = 1 To 2\nNext e", 3, "Next e does not match For d"},
    {"Dim s As String\nFor s = 1 To 2\nNext", 2, "the loop variable s must be a number"},
    {"Dim i As Integer\ni", 2, "i is a variable, not a statement"},
    {"Len(\"a\") = 1", 1, "cannot assign to the method Len"},
    // Statements of the host language that scripts do not have.
    {"Print 1\nSub Main()", 2, "Sub is not part of the xolmhost script language"},
    {"Select Case 1", 1, "Select is not part of the xolmhost script language"},
    {"Print 1\n\nDo", 3, "Do is not part of the xolmhost script language"},
    {"Const x = 1", 1, "Const is not part of the xolmhost script language"},
    {"If True Then Return", 1, "Return is not part of the xolmhost script language"},
    {"Print \"a\"\nPrint \"a\" & \"b\"", 2, "& is not part of the xolmhost script language (+ joins strings)"},
    // Values and operators.
    {"Dim i As Integer\ni = \"x\"", 2, "cannot assign String \"x\" to i As Integer"},
    {"Print 1 / 0", 1, "division by zero"},
    {"Print 1 \\ 0", 1, "division by zero"},
    {"Print 5 Mod 0", 1, "division by zero"},
    {"Print \"a\" - 1", 1, "cannot apply - to String \"a\" and Integer 1"},
    {"Print 1 Is 1", 1, "cannot apply Is to Integer 1 and Integer 1"},
    {"If 1 Then Print 2", 1, "If needs a Boolean, got Integer 1"},
    {"Dim i As Integer\nIf False Then\nElseIf i Then\nEnd If", 3, "ElseIf needs a Boolean, got Integer 0"},
    {"While \"x\"\nWend", 1, "While needs a Boolean, got String \"x\""},
    {"Print True And 1", 1, "And needs a Boolean, got Integer 1"},
    {"Dim i As Integer\nFor i = 1 To 2 Step 0\nNext", 2, "For Step must not be 0"},
    // Built-ins.
    {"Print Len(1)", 1, "Len needs a String as argument 1, got Integer 1"},
    {"Print Len(\"a\", \"b\")", 1, "Len takes 1 argument, given 2"},
    {"Print Mid(\"abc\")", 1, "Mid takes 2 or 3 arguments, given 1"},
    {"Print Mid(\"abc\", 0)", 1, "Mid start must be 1 or more, got 0"},
    {"Print Left(\"abc\", -1)", 1, "Left count must not be negative, got -1"},
    {"Print Chr(-1)", 1, "Chr needs a Unicode code point, got -1"},
    {"Print ChrB(256)", 1, "ChrB needs a byte value 0 to 255, got 256"},
    {"Print DecodeHex(\"ABC\")", 1, "DecodeHex needs an even number of hex digits"},
    {"Print DecodeHex(\"AG\")", 1, "DecodeHex: 'G' is no hex digit"},
    {"Print Str(\"1\")", 1, "Str needs a number, got String \"1\""},
    // Objects and host calls.
    {"Dim m As MemoryBlock\nPrint m.Size", 2, "m.Size: m is Nil"},
    {"Dim f As FolderItem = GetFolderItem(\"x\")\nPrint f.OpenAsSound.Length", 2,
     "f.OpenAsSound.Length: f.OpenAsSound is Nil"},
    {"Print GetFolderItem(\"\").Exists", 1, "GetFolderItem(...).Exists: GetFolderItem(...) is Nil"},
    {"Dim s As String\nPrint s.Length", 2, "Length needs an object, got String Nil"},
    {"Dim m As New MemoryBlock(1)\nm.Foo = 1", 2, "MemoryBlock has no property or method Foo"},
    {"Dim m As New MemoryBlock(1)\nPrint m.Foo", 2, "MemoryBlock has no method or property Foo"},
    {"Dim m As New MemoryBlock(1)\nPrint m", 2, "a MemoryBlock object has no printed form"},
    {"Dim m As New MemoryBlock(1)\nPrint m.Byte(1)", 2, "MemoryBlock offset 1 outside 0..0"},
    {"Dim p As New ProbeBase\np.FirstSlot = 1", 2, "property FirstSlot of ProbeBase is read-only"},
    {"Dim p As New ProbeBase\np.Count = \"x\"", 2, "cannot assign String \"x\" to ProbeBase.Count As Integer"},
    {"Print ProbeEcho(\"a\", \"b\")", 1,
     "ProbeEcho(String \"a\", String \"b\") matches no declaration: ProbeEcho(s as String) as String"},
    {"Dim n As Integer\nProbeSwap(\"s\", n)", 2,
     "ProbeSwap(String \"s\", Integer 0) matches no declaration: ProbeSwap(byref s as String, ByRef n as Integer)"},
    {"Dim b As ProbeBase = New MemoryBlock(1)", 1, "cannot assign MemoryBlock object to b As ProbeBase"},
    {"Dim p As ProbeBase\nPrint p.Weigh", 2, "p.Weigh: p is Nil"},
    {"Dim p As New ProbeBase\nPrint p.Weigh", 2, "ProbeBase has no method or property Weigh"},
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.script; }

// Deep nesting is refused before it can exhaust the stack.
TEST_F(HostTest, ScriptNestingIsBounded) {
  std::string ifs, members = "Dim m As New MemoryBlock(1)\nPrint m", right = "Print 1";
  for (int i = 0; i < 5000; ++i) {
    ifs += "If True Then\n";
    members += ".Size";
    right += "+(1";
  }
  for (const std::string& deep :
       {"Print " + std::string(100000, '(') + "1", "Print " + std::string(100000, '-') + "1", ifs, members, right}) {
    try {
      script::Parse(deep, host);
      ADD_FAILURE() << "no error for " << deep.substr(0, 20);
    } catch (const script::ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), "nesting is deeper than 200 levels");
    }
  }
}

// A long run of one operator level is no nesting: it parses flat and runs left to right.
TEST_F(HostTest, LongOperatorChainsAreNotNesting) {
  std::string sum = "Print 1", text = "Print \"\"", texts, mixed = "Print 100000", logic = "Print True";
  for (int i = 0; i < 5000; ++i) {
    sum += " + 1";
    text += " + \"ab\"";
    texts += "ab";
    mixed += i % 2 ? " + 3" : " - 2";  // 2500 times -2+3
    logic += " And True";
  }
  const std::pair<std::string, std::string> cases[] = {
      {sum, "5001\n"}, {text, texts + "\n"}, {mixed, "102500\n"}, {logic + " Or False", "True\n"}};
  for (const auto& [script, printed] : cases) {
    std::ostringstream out;
    script::Program program = script::Parse(script, host);
    script::Interpreter(host, program, out).run();
    EXPECT_EQ(out.str(), printed) << script.substr(0, 40);
  }
}

class ScriptErrorTest : public HostTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ScriptErrorTest, ReportsLineAndMessage) {
  const ErrorCase& c = GetParam();
  host.load(PluginFile("test_probe"));
  std::ostringstream out;
  try {
    script::Program program = script::Parse(c.script, host);
    script::Interpreter interpreter(host, program, out);
    interpreter.run();
    ADD_FAILURE() << "no error for: " << c.script;
  } catch (const script::ScriptError& e) {
    EXPECT_EQ(e.line, c.line) << c.script;
    EXPECT_EQ(std::string(e.what()), c.message) << c.script;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptErrorTest, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace xolmhost::testing
