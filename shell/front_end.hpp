#pragma once
// The search's seam filled with the xboard loop's and the workbench's clock, input and
// reports. The engine installs it at start-up; the bench and the tests install the same,
// so that their thinks make the same calls in the same order.

void install_engine_front_end();
