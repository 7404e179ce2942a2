#pragma once

// Whether the tests run built under AddressSanitizer. Its checks make memory
// work cost several times more (each copy is checked, each fresh page comes
// with its shadow), so the few bounds on time and processor use allow for it.
namespace zelvora::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif
#else
inline constexpr bool kUnderSanitizer = false;
#endif

} // namespace zelvora::testing
