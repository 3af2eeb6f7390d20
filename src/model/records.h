#pragma once

#include <string>
#include <string_view>
#include <vector>

class Crew;
class Certificate;

// The data-file line of a record, fields joined by tabs, without a line end.
std::string crewLineOf(const Crew& crew);
std::string certLineOf(const Certificate& cert);

// The record of a data-file line's fields; null when they make none (too few fields, an empty
// key, an unknown kind). A certificate's owner is not looked up here.
Crew* crewFromFields(const std::vector<std::string_view>& fields);
Certificate* certFromFields(const std::vector<std::string_view>& fields);
