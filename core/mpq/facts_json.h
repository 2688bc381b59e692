#pragma once
// The JSON form of patch facts, as the patch-facts cache keeps them: compact,
// maps as objects with their keys in ascending order (prints as 16 hex digits,
// row ids as decimal digits, both in quotes), members that hold nothing left
// out. The reader also takes members in any order, unknown members, records
// written as arrays of their values, and a kind written as {"<kind>":null}.
#include "core/json_read.h"
#include "core/json_write.h"
#include "core/mpq/facts.h"

namespace tarnwick::core::mpq {

// Writes `facts` as one object; gives the writer's first output error.
Result<void> write_facts_json(JsonWriter& out, const Facts& facts);
// Reads one value from where the reader stands; a refusal carries the
// reader's error text.
JsonResult<Facts> read_facts_json(JsonReader& in);

// The whole text written, and a whole document read (nothing may follow).
std::string facts_to_json(const Facts& facts);
JsonResult<Facts> facts_from_json(std::string_view text);

}  // namespace tarnwick::core::mpq
