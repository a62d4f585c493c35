#pragma once
// The settings file "kelvojxc.ini" with Windows ini semantics: sections and
// keys without regard to case, the file name matched without regard to case,
// UTF-8 text, values kept as written. Changes are written at once.

#include <QList>
#include <QPair>
#include <QString>

namespace kelvo {

class IniFile {
public:
    // Opens (or prepares to create) the file `fileName` in `folder`; an
    // existing file whose name differs only in case is used instead.
    IniFile(const QString &folder, const QString &fileName = QStringLiteral("kelvojxc.ini"));
    explicit IniFile(const QString &path, bool);

    QString path() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // Whole numbers only; anything else gives def.
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    // Stored as an integer: 0 false, any other integer true, other text def.
    bool readBool(const QString &section, const QString &key, bool def = false) const;
    bool hasKey(const QString &section, const QString &key) const;
    bool hasSection(const QString &section) const;
    QStringList keys(const QString &section) const;

    // Each write saves the file; returns false when it could not be saved.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool deleteKey(const QString &section, const QString &key);

    void reload();
    bool save() const;

private:
    struct Section {
        QString name;
        QList<QPair<QString, QString>> entries;
    };
    const Section *findSection(const QString &name) const;
    Section &sectionFor(const QString &name);
    QString m_path;
    QList<Section> m_sections;
};

}  // namespace kelvo
