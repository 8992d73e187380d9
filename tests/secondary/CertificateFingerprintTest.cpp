/*
 * Checks parseCertificateFingerprint against a table in which each Case pairs typed text with the
 * expected result: the pin when the text is accepted, nullopt when it is refused. Blanks around
 * the pin, a trailing full stop and a capitalised prefix are accepted and give the lowercase form.
 * A missing prefix, a wrong length, two pins, a path, non-base64 characters and empty text are
 * refused.
 */
#include "secondary/CertificateFingerprint.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

const QString Digest = QStringLiteral("sha256//47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");

struct Case {
    const char* name;
    QString typed;
    std::optional<QString> read;
};

class CertificateFingerprintTest : public ::testing::TestWithParam<Case> { };

TEST_P(CertificateFingerprintTest, ReadsOnlyTheWrittenForm)
{
    EXPECT_EQ(parseCertificateFingerprint(GetParam().typed), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Forms, CertificateFingerprintTest,
    ::testing::Values(Case { "as_shown", Digest, Digest },
        Case { "pasted_with_blanks_and_full_stop", QStringLiteral("  ") + Digest + QStringLiteral(".\n"), Digest },
        Case { "prefix_in_capitals", QStringLiteral("SHA256//") + Digest.mid(8), Digest },
        Case { "without_prefix", Digest.mid(8), std::nullopt }, Case { "cut_short", Digest.left(40), std::nullopt },
        Case { "too_long", Digest.left(Digest.size() - 1) + QStringLiteral("AAAA"), std::nullopt },
        Case { "two_pins", Digest + QLatin1Char(';') + Digest, std::nullopt },
        Case { "a_key_file", QStringLiteral("/etc/ssl/certs/server.pem"), std::nullopt },
        Case {
            "not_base64", QStringLiteral("sha256//") + QString(43, QLatin1Char('*')) + QLatin1Char('='), std::nullopt },
        Case { "empty", QString(), std::nullopt }),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
