// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DataSource.h"

#include "store/RecordSet.h"

#include <algorithm>

DataSource::DataSource(RecordSet *dataSet, QObject *parent)
    : QObject(parent)
    , m_dataSet(dataSet)
{
    // Installs the callback through which the record set asks for typed text. The destructor
    // removes it, so the record set is not left calling a destroyed link.
    m_dataSet->updateRecord = [this] { updateRecord(); };
}

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->updateRecord = nullptr;
}

void DataSource::registerEditor(BoundEditor *editor)
{
    // Registering an editor a second time keeps a single entry, so each editor is asked once.
    if (std::find(m_editors.begin(), m_editors.end(), editor) == m_editors.end())
        m_editors.push_back(editor);
}

void DataSource::unregisterEditor(BoundEditor *editor)
{
    m_editors.erase(std::remove(m_editors.begin(), m_editors.end(), editor), m_editors.end());
}

void DataSource::updateRecord()
{
    // Copy: an editor may unregister while it reports its failure.
    const auto editors = m_editors;
    // The first editor that throws AbortError ends the loop; the editors after it are not asked.
    for (BoundEditor *editor : editors)
        editor->commitText();
}
