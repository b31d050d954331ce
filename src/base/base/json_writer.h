#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glintdeck {

// A JSON number in the shortest form that reads back exactly, always with a fractional part
// ("523.0", "-12.0", "0.5"). Non-finite values have no JSON form and are written null.
std::string jsonNumber(double v);
// A JSON string literal; UTF-8 passes through, quotes, backslashes and control characters are escaped.
std::string jsonString(std::string_view text);

// Every JSON text the program writes (event payloads, command answers) is written with this, with
// no space anywhere, so the pages and the tests see one form: {"a":1,"b":[true,null]}. Members come
// in the order written; the caller pairs each begin with its end and each key with one value.
class JsonWriter {
public:
    JsonWriter& beginObject() { return open('{'); }
    JsonWriter& endObject() { return close('}'); }
    JsonWriter& beginArray() { return open('['); }
    JsonWriter& endArray() { return close(']'); }
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& boolean(bool v) { return raw(v ? "true" : "false"); }
    JsonWriter& number(double v) { return raw(jsonNumber(v)); }  // 523.0
    JsonWriter& integer(long long v) { return raw(std::to_string(v)); }
    JsonWriter& null() { return raw("null"); }

    // key(name) and then the value.
    JsonWriter& member(std::string_view name, std::string_view text) { return key(name).value(text); }
    JsonWriter& member(std::string_view name, const char* text) { return key(name).value(text); }

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);
    JsonWriter& raw(std::string_view text);
    void separate();

    std::string out_;
    std::vector<bool> empty_;  // per open object or array: nothing in it yet
    bool afterKey_ = false;
};

} // namespace glintdeck
