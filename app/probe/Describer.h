// The test build's probe: the program's windows and components as JSON, read from outside
// through their public accessors (the print preview's inner state through friendship).
#pragma once

#include <string>

namespace telvane::browser {
class PrintPreview;
}

namespace telvane::probe {

class JsonWriter;

class Describer {
public:
    // {"forms": [every form, with its components], "sessionJoined": ...}
    static std::string Program();
    // One print preview: a friend of the class reads its state.
    static void Preview(JsonWriter& w, const browser::PrintPreview& p);
};

} // namespace telvane::probe
