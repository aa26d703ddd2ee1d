/*
 * Masks a secret as four or eight characters, whatever its length.
 */
#include "platform/io/secret.h"

namespace procession {

std::string MaskSecret(std::string_view secret) {
  std::string masked = "****";
  // Past eight, at least five characters stay hidden: "abcdefghi" gives "****fghi".
  if (secret.size() > 8) masked.append(secret.substr(secret.size() - 4));
  return masked;
}

}  // namespace procession
