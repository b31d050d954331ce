#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <functional>

namespace glintdeck {
namespace {

// Commas come between the members of every level and nowhere else, however the levels nest and
// whether or not they are empty; a key's value is never separated from it.
TEST(JsonWriter, CommasSeparateTheItemsOfEachLevelAndNothingElse) {
    struct Case {
        std::function<void(JsonWriter&)> write;
        const char* text;
    };
    const Case cases[] = {
        {[](JsonWriter& j) { j.beginObject().endObject(); }, "{}"},
        {[](JsonWriter& j) { j.beginArray().endArray(); }, "[]"},
        {[](JsonWriter& j) { j.value("a\"b"); }, R"("a\"b")"},
        {[](JsonWriter& j) { j.beginArray().integer(-3).number(2).boolean(true).null().value("x").endArray(); },
         R"([-3,2.0,true,null,"x"])"},
        {[](JsonWriter& j) {
             j.beginObject().key("a").beginObject().endObject().key("b").beginArray().endArray();
             j.member("c", "d").key("e").beginArray().beginObject().endObject().beginObject().endObject().endArray();
             j.endObject();
         },
         R"({"a":{},"b":[],"c":"d","e":[{},{}]})"},
        {[](JsonWriter& j) { j.beginArray().beginArray().integer(1).endArray().beginArray().integer(2).endArray().endArray(); },
         "[[1],[2]]"},
    };
    for (const Case& c : cases) {
        JsonWriter json;
        c.write(json);
        EXPECT_EQ(json.take(), c.text);
    }
}

} // namespace
} // namespace glintdeck
