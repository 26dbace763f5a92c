# The public key module images and update lists are checked with (64 hex
# digits, `content_pipeline keygen` prints it). Empty: images load unchecked
# unless the player is given --signing-public-key.
set(VARDEL_SIGNING_PUBLIC_KEY "" CACHE STRING "Ed25519 public key (64 hex digits) of the content signing key")
if(VARDEL_SIGNING_PUBLIC_KEY)
  if(NOT VARDEL_SIGNING_PUBLIC_KEY MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "VARDEL_SIGNING_PUBLIC_KEY is not hexadecimal: ${VARDEL_SIGNING_PUBLIC_KEY}")
  endif()
  string(LENGTH "${VARDEL_SIGNING_PUBLIC_KEY}" key_length)
  if(NOT key_length EQUAL 64)
    message(FATAL_ERROR "VARDEL_SIGNING_PUBLIC_KEY has ${key_length} hex digits, not 64")
  endif()
  # Every file sees the same value: the key is an inline constant in a header.
  add_compile_definitions(VARDEL_MODULE_SIGNING_PUBLIC_KEY="${VARDEL_SIGNING_PUBLIC_KEY}")
elseif(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
  message(WARNING "A ${CMAKE_BUILD_TYPE} build without VARDEL_SIGNING_PUBLIC_KEY: the player loads module images "
                  "and update lists unchecked unless it is given --signing-public-key. Set "
                  "-DVARDEL_SIGNING_PUBLIC_KEY=<64 hex digits> (content_pipeline keygen prints it) for a shipping build.")
endif()
