#include "console/suite_runner.hpp"

SuiteRun suite_run;

// The runner comes with the console work; until then no position has a verdict.
Verdict judge_best_move() { return Verdict::none; }
void report_verdict() { suite_run.last_verdict = Verdict::none; }
void suite_runner() {}
void exchange_test() {}
