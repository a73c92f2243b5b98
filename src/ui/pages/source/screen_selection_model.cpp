#include "ui/pages/source/screen_selection_model.h"

#include <algorithm>

namespace quorvel {

ScreenSelectionModel::ScreenSelectionModel(QObject *parent) : QObject(parent) {}

int ScreenSelectionModel::screenIndexFromName(const QString &name)
{
    qsizetype start = 0;
    while (start < name.size() && !(name[start] >= u'0' && name[start] <= u'9'))
        ++start;
    if (start == name.size())
        return 0;
    qsizetype end = start;
    while (end < name.size() && name[end] >= u'0' && name[end] <= u'9')
        ++end;
    bool ok = false;
    const int number = QStringView(name).mid(start, end - start).toInt(&ok);
    if (!ok)
        return 0; // too long for an int
    return std::max(0, number - 1);
}

} // namespace quorvel
