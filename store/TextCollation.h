// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QCollator;

// The order of texts under the user's locale, case-sensitive, as QCollator
// gives it, made fast for the many texts of a title-click sort.
namespace TextCollation {

// Texts of printable ASCII under a collation that weighs them one character
// at a time, as the common locales do: a byte key per text whose byte order
// is the collator's order, made without the collator. Its weights are read
// from the collator itself, and it stands only where every text of one and
// two such characters came out in the collator's order; elsewhere (other
// tailorings, another collation engine) forLocale gives null and the
// collator's own keys are used.
class AsciiKeys final {
public:
    // Null when the locale's collation cannot be read this way.
    static const AsciiKeys *forLocale(const QLocale &locale);

    // The key of `text` appended to `key`; false (and `key` as it was) when
    // a character is not printable ASCII.
    bool append(const QString &text, std::string &key) const;

private:
    AsciiKeys() = default;
    bool derive(const QCollator &caseSensitive, const QCollator &caseInsensitive);
    bool agreesWith(const QCollator &collator) const;

    // Indexed by the character minus 0x20. Primary weights start at 2 (1
    // ends the primary part), case weights at 1.
    std::array<std::uint8_t, 95> m_primary{};
    std::array<std::uint8_t, 95> m_case{};
};

// The rank of every text in the collation's order, counting from 1: texts
// the collator calls equal share a rank. `keysWork` is false where the
// collator's sort keys cannot be trusted (Platform::collatorSortKeysWork):
// then texts are compared one pair at a time. Returns the number of ranks.
std::uint32_t rank(const std::vector<QString> &texts, const QLocale &locale, bool keysWork,
                   std::vector<std::uint32_t> &ranks);

} // namespace TextCollation
