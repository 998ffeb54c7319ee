// A description of live components as JSON, for the test build's state probe.
#pragma once

#include <string>

namespace telvane::ui {

class ProbeWriter {
public:
    void Field(const char* key, const std::string& value);
    void Field(const char* key, long long value);
    void Field(const char* key, bool value);
    void Raw(const char* key, const std::string& json);
    std::string Take();
    static std::string Quote(const std::string& s);

private:
    std::string out_;
};

} // namespace telvane::ui
