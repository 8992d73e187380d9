#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace corvane {

// The text of an INI file, kept line by line so that a change touches only
// the one line it is about: comments, blank lines, other sections and keys,
// their order and even bytes that are not valid UTF-8 survive untouched.
//
// Section and key names are matched without regard to case; when a section
// appears twice only the first counts. A value runs from the first "=" to the
// end of its line. Reading trims blanks and drops one pair of matching
// quotes around the value (as the profile-string calls do); writing adds such
// quotes only when the value needs them to survive that (leading or trailing
// blanks, or quotes of its own at both ends). A line break cannot be part of
// a line, so one in a name or value is written as a blank.
class IniDocument {
public:
    IniDocument() = default;
    static IniDocument parse(const QByteArray& text);
    // The text to save: every line with the line ending the file had
    // ("\n" for a new file), a byte-order mark kept when there was one.
    QByteArray serialise() const;

    // nullopt when the section or the key is missing; an empty value is "".
    std::optional<QString> value(const QString& section, const QString& key) const;
    // Replaces the key's line in place; a new key goes after the last entry
    // of its section, a new section at the end of the text. Empty section
    // or key names are ignored.
    void setValue(const QString& section, const QString& key, const QString& value);

private:
    struct Range {
        std::size_t header; // index of the "[section]" line
        std::size_t end; // one past the section's last line
    };
    std::optional<Range> findSection(const QString& section) const;
    std::optional<std::size_t> findKey(const Range& range, const QString& key) const;

    std::vector<QByteArray> lines_; // without their line endings
    QByteArray newline_ = "\n";
    bool byteOrderMark_ = false;
};

} // namespace corvane
