#pragma once
// What a command prints: lines for a person, printed as they come, or one JSON
// document, printed at the end. Messages of refusals and failures go to stderr.

#include <nlohmann/json.hpp>
#include <string_view>

namespace hd::cli {

class Output {
public:
    explicit Output(bool json) : json_(json) {}

    bool json() const { return json_; }
    // The JSON document; filled in either mode, printed only in JSON mode.
    nlohmann::json& document() { return document_; }
    // A line of human output; nothing in JSON mode.
    void line(std::string_view text) const;
    // A message of the program that reports a refusal, on stderr.
    static void error(std::string_view text);
    // Prints the JSON document in JSON mode.
    void finish() const;

private:
    bool json_;
    nlohmann::json document_ = nlohmann::json::object();
};

}  // namespace hd::cli
