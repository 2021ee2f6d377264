// The PDF reader helpers of the builder's tests, shared by this executable.
#include "platform/pdf/pdf_tools.cpp"
