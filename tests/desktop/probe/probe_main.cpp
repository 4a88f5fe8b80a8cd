// The program as the desktop tests run it: the same start-up, with the probe script (probe.js) added
// to every page.
#include "run.hpp"

namespace quvo::testing {
std::string_view probe_page_script();
}

int main(int argc, char** argv) { return quvo::program_entry(argc, argv, {quvo::testing::probe_page_script()}); }
