#pragma once

#include "vontrel/tag.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The tag selection dialog's rules on catalogue look-ups, its result and duplicates, apart from
// any widget (the labels and the search of its list are shared with the export tab: tagList).
namespace dialogs {

// One entry of the dialog's result: the catalogue's record for a row's tag.
struct SelectedSignal {
    int tag_id = -1;
    QString tag_name;
    QString desc;
};

// nullopt: the row is empty, blank, unparsable or names a tag not in the catalogue.
using SelectedSignals = std::vector<std::optional<SelectedSignal>>;

// Catalogue records by tag name. A record named exactly so (case-sensitive) comes first; a name
// that no record carries exactly finds the record whose name equals it once both are stripped
// of white space at their ends: the tag table hands over its names stripped, and catalogues of
// older systems pad names with blanks. Of records sharing a name, the later one. The pointers
// are valid while the catalogue is unchanged.
class TagsByName {
public:
    explicit TagsByName(const std::vector<vontrel::TagInfo>& catalogue);

    // nullptr: no record has the name in either form.
    const vontrel::TagInfo* find(const QString& name) const;

private:
    const std::vector<vontrel::TagInfo>& catalogue_;
    QHash<QString, const vontrel::TagInfo*> exact_;
    // Built at the first name not found exactly: most catalogues never need it.
    mutable std::optional<QHash<QString, const vontrel::TagInfo*>> stripped_;
};

// One entry per row text: the catalogue's record for the tag id the label starts with.
// A null or blank text, an unparsable label or an unknown id gives an empty entry.
SelectedSignals selectedSignalsFromRows(const QStringList& rowTexts,
                                        const std::vector<vontrel::TagInfo>& catalogue);

// Rows whose stripped text is not blank and occurs in more than one row.
std::vector<bool> duplicateRows(const QStringList& rowTexts);

// The background of duplicate rows for a table whose Base colour is `base`.
QColor duplicateColorFor(const QColor& base);

}  // namespace dialogs
