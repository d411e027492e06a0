#include "tools/cli/output.h"

#include <iostream>

namespace hd::cli {

void Output::line(std::string_view text) const {
    if (!json_) std::cout << text << std::endl;
}

void Output::error(std::string_view text) {
    std::cerr << text << std::endl;
}

void Output::finish() const {
    // Texts from a unit may hold bytes that are no UTF-8; they must not stop the output.
    if (json_)
        std::cout << document_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
                  << std::endl;
}

}  // namespace hd::cli
