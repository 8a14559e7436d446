// Builds the value model from nlohmann-json's SAX events. Its SAX parser keeps
// its own nesting on the heap, and so does this builder, so deep text cannot
// overflow the stack; nesting beyond MaxNestingDepth is refused.

#include <cstdint>
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/json/JsonValue.h"

namespace {

class FValueBuilder {
 public:
  using json = nlohmann::json;

  bool null() { return Add(std::make_shared<FJsonValueNull>()); }
  bool boolean(bool v) { return Add(std::make_shared<FJsonValueBoolean>(v)); }
  // Every number is a double, as in the engine: big integers lose precision.
  bool number_integer(json::number_integer_t v) {
    return Add(std::make_shared<FJsonValueNumber>(static_cast<double>(v)));
  }
  bool number_unsigned(json::number_unsigned_t v) {
    return Add(std::make_shared<FJsonValueNumber>(static_cast<double>(v)));
  }
  bool number_float(json::number_float_t v, const json::string_t&) {
    return Add(std::make_shared<FJsonValueNumber>(v));
  }
  bool string(json::string_t& v) { return Add(std::make_shared<FJsonValueString>(std::move(v))); }
  bool binary(json::binary_t&) { return false; }

  bool start_object(std::size_t) {
    if (Stack.size() >= kelvo::json::MaxNestingDepth) return false;
    auto object = std::make_shared<FJsonObject>();
    if (!Add(std::make_shared<FJsonValueObject>(object))) return false;
    Stack.push_back(FFrame{object, nullptr, {}});
    return true;
  }
  bool key(json::string_t& k) {
    if (Stack.empty() || !Stack.back().Object) return false;
    Stack.back().PendingKey = std::move(k);
    return true;
  }
  bool end_object() { return Pop(); }

  bool start_array(std::size_t) {
    if (Stack.size() >= kelvo::json::MaxNestingDepth) return false;
    auto array = std::make_shared<FJsonValueArray>(std::vector<TSharedPtr<FJsonValue>>{});
    std::vector<TSharedPtr<FJsonValue>>* items = &array->Value;
    if (!Add(std::move(array))) return false;
    Stack.push_back(FFrame{nullptr, items, {}});
    return true;
  }
  bool end_array() { return Pop(); }

  bool parse_error(std::size_t, const std::string&, const json::exception&) {
    Failed = true;
    return false;
  }

  TSharedPtr<FJsonValue> Result() const { return (Failed || !Stack.empty()) ? nullptr : Root; }

 private:
  // An open container: an object with the key of its next member, or an array.
  // The container is already linked into its parent; it owns what is added here.
  struct FFrame {
    TSharedPtr<FJsonObject> Object;
    std::vector<TSharedPtr<FJsonValue>>* Items;
    FString PendingKey;
  };

  bool Add(TSharedPtr<FJsonValue> value) {
    if (Stack.empty()) {
      if (Root) return false;
      Root = std::move(value);
      return true;
    }
    FFrame& top = Stack.back();
    if (top.Object) {
      // A repeated key replaces the earlier value where it stood.
      top.Object->SetField(top.PendingKey, std::move(value));
    } else {
      top.Items->push_back(std::move(value));
    }
    return true;
  }

  bool Pop() {
    if (Stack.empty()) return false;
    Stack.pop_back();
    return true;
  }

  TSharedPtr<FJsonValue> Root;
  std::vector<FFrame> Stack;
  bool Failed = false;
};

}  // namespace

namespace kelvo::json {

TSharedPtr<FJsonValue> Parse(std::string_view text) {
  // The parser takes a NUL byte for the end of the text; in JSON it is never valid.
  if (text.find('\0') != std::string_view::npos) return nullptr;
  FValueBuilder builder;
  try {
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  return builder.Result();
}

TSharedPtr<FJsonObject> ParseObject(std::string_view text) {
  const TSharedPtr<FJsonValue> root = Parse(text);
  if (!root || root->Type != EJson::Object) return nullptr;
  return root->AsObject();
}

}  // namespace kelvo::json
