#pragma once
#include <stdexcept>
#include <string>

class KeyboardApi;

// Thrown when a brace group's repeat count is not a number; carries
// "'<count text>' is not a valid integer value".
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Types the key sequence `text` (NUL-terminated) into the focus window. True when the scan reached
// the end of the text; false for an empty text or a brace group without its closing brace.
// What is wrong with the sequence is shown after its keys are sent and its modifiers let up, in
// the order it was met; a repeat count that is not a number then leaves as EConvertError.
bool SendKeys(const char* text, bool wait, KeyboardApi& api);

// Tells the user what is wrong with a key sequence: a modal box captioned "SendKeys" with an OK
// button; returns once it is closed.
void ShowSendKeysError(const std::string& message, KeyboardApi& api);
