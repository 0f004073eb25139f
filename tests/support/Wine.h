#pragma once

namespace testsupport {

// Whether this program runs under Wine rather than Windows, for the few things Wine does
// otherwise (its ntdll names its own version; Windows' has no such function).
bool underWine();

}  // namespace testsupport
