// A table of Tcl lines run in one translator, in order, each under catch:
// its code, its result and the messages it printed (standard output and
// error merged), checked against what each line must give.
#pragma once
#include "convox_fixture.h"

struct Step {
  std::string line;
  int code = 0;
  std::string result = "*";  // "*": not checked
  std::string say = "";      // a text the messages (or the result) hold
};

// A code of -1 means the step's marks were not found in the output; it differs from the 0 a Step
// expects by default, so such a step fails.
struct StepOutcome {
  int code = -1;
  std::string result, text;
};

class ConvoxSteps : public ConvoxTest {
 protected:
  // Each line is pasted between the braces of a catch, so its own braces must balance. The steps
  // share one interpreter, and "code" and "result" are overwritten after each.
  std::vector<StepOutcome> run_steps(const std::vector<Step> &steps, const std::string &design = "demo") {
    std::string script;
    for (size_t i = 0; i < steps.size(); ++i)
      script += "puts \"@step " + std::to_string(i) + "\"\nset code [catch {" + steps[i].line +
                "} result]\nputs \"@code $code\"\nputs \"@result $result\"\n";
    script += "puts @end\n";
    ztest::write_file(dir.file("run.tcl"), script);
    auto r = ztest::run({"/bin/sh", "-c", std::string("exec ") + CONVOX + " -Q -d run.tcl " + design + " 2>&1"},
                        {{"ICDIR", icdir}}, dir.path());
    // Not an ASSERT, so when the script stops early the steps that did run are still compared.
    EXPECT_THAT(r.out, ::testing::HasSubstr("@end\n")) << r.out;
    std::vector<StepOutcome> out(steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
      std::string mark = "@step " + std::to_string(i) + "\n";
      size_t from = r.out.find(mark);
      if (from == std::string::npos) break;
      from += mark.size();
      // A step's output ends at the next step's mark, or at "@end" for the last: of three steps,
      // number 1 lies between "@step 1" and "@step 2".
      size_t to = r.out.find(i + 1 < steps.size() ? "@step " + std::to_string(i + 1) + "\n" : "@end\n", from);
      std::string segment = r.out.substr(from, to == std::string::npos ? std::string::npos : to - from);
      // Searching from the back leaves an "@code " printed by the step itself among its messages.
      size_t code_at = segment.rfind("@code "), result_at = segment.find("@result ", code_at);
      if (code_at == std::string::npos || result_at == std::string::npos) continue;
      out[i].text = segment.substr(0, code_at);
      out[i].code = std::stoi(segment.substr(code_at + 6));
      out[i].result = segment.substr(result_at + 8);
      // Drops only the newline that puts added; a result of several lines keeps the others.
      if (!out[i].result.empty() && out[i].result.back() == '\n') out[i].result.pop_back();
    }
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step &s = steps[i];
      EXPECT_EQ(out[i].code, s.code) << s.line << "\n" << out[i].text << out[i].result;
      if (s.result != "*") {
        EXPECT_EQ(out[i].result, s.result) << s.line << "\n" << out[i].text;
      }
      // An error caught by catch lands in the result rather than in the printed text, so both are
      // searched.
      if (!s.say.empty()) {
        EXPECT_THAT(out[i].text + out[i].result, ::testing::HasSubstr(s.say)) << s.line;
      }
    }
    return out;
  }
};
