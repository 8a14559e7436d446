// The engine's JSON printers. The pretty one tracks the nesting level and the
// last token written, because where a line breaks depends on both: scalars in
// an array share a line, strings and containers take their own.

#include <cmath>
#include <cstdint>

#include "engine/json/JsonValue.h"

namespace {

using FJsonArray = std::vector<TSharedPtr<FJsonValue>>;

// A value seen through its concrete class; anything unknown or empty is null.
struct FView {
  // Kind tells which of the fields below is set. The pointers borrow from the value that was
  // viewed, so a view must not outlive it.
  enum class EKind { Null, String, Number, Boolean, Array, Object } Kind = EKind::Null;
  const FString* String = nullptr;
  double Number = 0;
  bool Boolean = false;
  const FJsonArray* Array = nullptr;
  const FJsonObject* Object = nullptr;
};

// Goes by the concrete class, so a changed Type field has no effect on the output. A null pointer
// or an object value without an object matches no branch and keeps the Null kind, which prints as
// null.
FView View(const TSharedPtr<FJsonValue>& value) {
  FView v;
  const FJsonValue* p = value.get();
  if (const auto* s = dynamic_cast<const FJsonValueString*>(p)) {
    v.Kind = FView::EKind::String;
    v.String = &s->Value;
  } else if (const auto* n = dynamic_cast<const FJsonValueNumber*>(p)) {
    v.Kind = FView::EKind::Number;
    v.Number = n->Value;
  } else if (const auto* b = dynamic_cast<const FJsonValueBoolean*>(p)) {
    v.Kind = FView::EKind::Boolean;
    v.Boolean = b->Value;
  } else if (const auto* a = dynamic_cast<const FJsonValueArray*>(p)) {
    v.Kind = FView::EKind::Array;
    v.Array = &a->Value;
  } else if (const auto* o = dynamic_cast<const FJsonValueObject*>(p); o && o->Value) {
    v.Kind = FView::EKind::Object;
    v.Object = o->Value.get();
  }
  return v;
}

// Adds the quotes as well as the escapes; it serves both string values and object keys, in both
// layouts.
void AppendEscaped(FString& out, std::string_view text) {
  static constexpr char Hex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20) {
          out += "\\u00";
          out += Hex[u >> 4];
          out += Hex[u & 0xF];
        } else {
          out += c;  // UTF-8 passes through untouched
        }
      }
    }
  }
  out += '"';
}

// Scalars: numbers as "%.17g" without the locale; NaN and infinities have no JSON form.
void AppendScalar(FString& out, const FView& v) {
  switch (v.Kind) {
    case FView::EKind::String:
      AppendEscaped(out, *v.String);
      break;
    case FView::EKind::Number:
      out += std::isfinite(v.Number) ? kelvo::str::FromDoubleG17(v.Number) : FString("null");
      break;
    case FView::EKind::Boolean:
      out += v.Boolean ? "true" : "false";
      break;
    // Null arrives here. Both printers handle arrays and objects before they call this.
    default:
      out += "null";
      break;
  }
}

// Writes one document per instance: WriteObject, WriteMember, WriteArray and WriteElement call
// each other, and each leaves Last at the token it finished with, which the next one reads to
// place commas and breaks.
class FPrettyPrinter {
 public:
  FString Print(const FJsonObject& root) {
    WriteObject(root);
    // Moves the text out, so the printer is spent after one call.
    return std::move(Out);
  }

 private:
  enum class EToken { None, CurlyOpen, CurlyClose, SquareOpen, SquareClose, Key, String, Scalar };

  // Indents by the current Level, so closing brackets lower Level before calling it.
  void NewLine() {
    Out += "\r\n";
    Out.append(Level, '\t');
  }

  // Runs before the line break, so a comma ends the previous line instead of starting the next.
  // Nothing is added right after an opening bracket or a key.
  void CommaIfNeeded() {
    if (Last != EToken::None && Last != EToken::CurlyOpen && Last != EToken::SquareOpen && Last != EToken::Key)
      Out += ',';
  }

  void WriteObject(const FJsonObject& object) {
    Out += '{';
    ++Level;
    Last = EToken::CurlyOpen;
    for (const auto& [key, value] : object.Values) WriteMember(key, View(value));
    --Level;
    // Unconditional, so an empty object also takes two lines: the opening brace, then the closing
    // one at the outer indent.
    NewLine();
    Out += '}';
    Last = EToken::CurlyClose;
  }

  void WriteMember(const FString& key, const FView& v) {
    CommaIfNeeded();
    NewLine();
    AppendEscaped(Out, key);
    Out += ':';
    Last = EToken::Key;
    switch (v.Kind) {
      case FView::EKind::Object:
        // An object opens on its own line, at the same indent as its key, while arrays and scalars
        // start on the key's line.
        NewLine();
        WriteObject(*v.Object);
        break;
      case FView::EKind::Array:
        Out += ' ';
        WriteArray(*v.Array);
        break;
      default:
        Out += ' ';
        AppendScalar(Out, v);
        Last = v.Kind == FView::EKind::String ? EToken::String : EToken::Scalar;
        break;
    }
  }

  void WriteArray(const FJsonArray& items) {
    Out += '[';
    ++Level;
    Last = EToken::SquareOpen;
    for (const auto& item : items) WriteElement(View(item));
    --Level;
    // The last element decides how the array closes: [1,2] prints as "[ 1, 2 ]", an empty array as
    // "[]", and an array ending in a string or container puts the bracket on a new line.
    if (Last == EToken::Scalar) {
      Out += " ]";
    } else if (Last != EToken::SquareOpen) {
      NewLine();
      Out += ']';
    } else {
      Out += ']';
    }
    Last = EToken::SquareClose;
  }

  void WriteElement(const FView& v) {
    const EToken before = Last;
    CommaIfNeeded();
    switch (v.Kind) {
      case FView::EKind::Object:
        NewLine();
        WriteObject(*v.Object);
        break;
      case FView::EKind::Array:
        NewLine();
        WriteArray(*v.Array);
        break;
      case FView::EKind::String:
        NewLine();
        AppendScalar(Out, v);
        Last = EToken::String;
        break;
      default:
        // A scalar stays on the line if it comes first or follows another scalar. In ["x",1,2] the
        // string and the 1 each start a line, and the 2 follows the 1.
        if (before == EToken::SquareOpen || before == EToken::Scalar)
          Out += ' ';
        else
          NewLine();
        AppendScalar(Out, v);
        Last = EToken::Scalar;
        break;
    }
  }

  FString Out;
  std::size_t Level = 0;
  // The last token written. Code that appends a token has to update it, or the next comma and line
  // break go wrong.
  EToken Last = EToken::None;
};

// Declared ahead because objects and values call each other.
void WriteCondensedValue(FString& out, const FView& v);

void WriteCondensedObject(FString& out, const FJsonObject& object) {
  out += '{';
  bool first = true;
  for (const auto& [key, value] : object.Values) {
    if (!first) out += ',';
    first = false;
    AppendEscaped(out, key);
    out += ':';
    WriteCondensedValue(out, View(value));
  }
  out += '}';
}

void WriteCondensedValue(FString& out, const FView& v) {
  // Containers recurse and everything else goes to AppendScalar, so scalars and escapes read the
  // same in both layouts.
  if (v.Kind == FView::EKind::Object) {
    WriteCondensedObject(out, *v.Object);
  } else if (v.Kind == FView::EKind::Array) {
    out += '[';
    for (std::size_t i = 0; i < v.Array->size(); ++i) {
      if (i) out += ',';
      WriteCondensedValue(out, View((*v.Array)[i]));
    }
    out += ']';
  } else {
    AppendScalar(out, v);
  }
}

}  // namespace

namespace kelvo::json {

// A new printer for each call starts with no text, level 0 and no last token.
FString WritePretty(const FJsonObject& root) { return FPrettyPrinter().Print(root); }

FString WriteCondensed(const FJsonObject& root) {
  FString out;
  WriteCondensedObject(out, root);
  return out;
}

}  // namespace kelvo::json
