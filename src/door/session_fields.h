// A field of the session record as a value a table can hold: a function
// that reaches the field through the part that holds it, so that the drop
// formats' tables (drop_lines.h, pcboard_records.h) name each field once,
// as Of<&DoorSession::caller, &CallerFacts::UserName>.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "door/session.h"

namespace tw {

template <class T>
using FieldRef = T& (*)(DoorSession&);

template <auto Part, auto Member>
constexpr auto& Reach(DoorSession& s) {
  return (s.*Part).*Member;
}

template <auto Part, auto Member>
inline constexpr auto Of = &Reach<Part, Member>;

// A field of a record only read: the reach forms a reference and changes nothing.
template <class T>
const T& Read(FieldRef<T> field, const DoorSession& s) {
  return field(const_cast<DoorSession&>(s));
}

using SessionField =
    std::variant<std::monostate, FieldRef<std::string>, FieldRef<int16_t>, FieldRef<int32_t>, FieldRef<bool>>;

}  // namespace tw
