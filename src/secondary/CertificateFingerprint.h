#pragma once

#include <QString>

#include <optional>

namespace corvane {

// The fingerprint by which a person trusts one FTPS server certificate that
// no authority vouches for: "sha256//" and the base64 SHA-256 digest of the
// certificate's public key (44 characters), as the refusal message shows it.
// It is not a secret: it only names a key.

// The fingerprint in its written form, from text as pasted (spaces around
// it and a full stop after it are dropped); nullopt when the text is not one.
std::optional<QString> parseCertificateFingerprint(const QString& text);

} // namespace corvane
