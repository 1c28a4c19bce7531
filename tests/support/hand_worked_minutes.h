// Six minutes of a line worked by hand (the arithmetic is written out in
// tests/spc_limits_pure_test.cpp): two seconds a minute of three replies each, in px, and a
// minute an hour after the first that lies far off. The core's limits and the page's
// statistics are checked on the same stretch.
#pragma once

namespace spctest {

constexpr int kHandWorkedMinutes[6][2][3] = {{{499, 500, 501}, {500, 501, 502}},
                                             {{500, 500, 501}, {501, 501, 503}},
                                             {{498, 500, 500}, {499, 500, 503}},
                                             {{501, 502, 502}, {502, 503, 502}},
                                             {{499, 500, 500}, {501, 500, 500}},
                                             {{503, 504, 504}, {503, 504, 504}}};
// The replies of the far-off minute, 3600 s after the first minute's start.
constexpr int kFarOffMinute[3] = {530, 531, 532};

}  // namespace spctest
