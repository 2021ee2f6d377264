// The outside-program runner the writer tests share, compiled into this
// executable as well (its source belongs to another test folder).
#include "support/outside_programs.cpp"
