#pragma once

#include "Result.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

namespace usws {

// An element of XmlTree. Attributes and children keep their document order,
// so a file read and written again changes only what was changed.
class XmlElement
{
public:
    struct Node
    {
        enum Kind { Element, Text, Comment, ProcessingInstruction };
        Kind kind = Element;
        std::unique_ptr<XmlElement> element; // for Element
        QString text;                        // for Text, Comment; PI data
        QString target;                      // PI target
    };

    explicit XmlElement(QString name)
        : m_name(std::move(name))
    {}

    const QString &name() const { return m_name; }

    bool hasAttribute(const QString &name) const;
    QString attribute(const QString &name, const QString &fallback = {}) const;
    void setAttribute(const QString &name, const QString &value);
    const QList<QPair<QString, QString>> &attributes() const { return m_attributes; }

    // First child element with this name, or nullptr.
    XmlElement *child(const QString &name) const;
    XmlElement *appendChild(const QString &name);
    QList<XmlElement *> childElements() const;

    // Text content: the concatenated text of this element and its descendants.
    QString text() const;
    // Replaces every child by one text node.
    void setText(const QString &text);

    std::vector<Node> &nodes() { return m_nodes; }
    const std::vector<Node> &nodes() const { return m_nodes; }

private:
    QString m_name;
    QList<QPair<QString, QString>> m_attributes;
    std::vector<Node> m_nodes;
};

// A small ordered XML document: enough for the settings file. Parsing and
// writing use Qt's stream reader and writer; selection is by slash paths only.
class XmlTree
{
public:
    XmlTree() = default;

    // Deeper documents are refused: reading and writing walk the tree
    // recursively, and no settings file comes near this.
    static constexpr std::size_t MaxDepth = 256;

    static Result<XmlTree> parse(const QByteArray &bytes);
    QByteArray serialize() const;

    XmlElement *root() const { return m_root.get(); }
    XmlElement *createRoot(const QString &name);

    // Element named by an absolute path "/a/b/c" (or "a/b/c"): the first
    // matching child at every level; nullptr when a level is missing.
    XmlElement *select(const QString &path) const;

    // The XML declaration line as read ("" when the file had none).
    const QString &declaration() const { return m_declaration; }

    XmlTree(XmlTree &&) = default;
    XmlTree &operator=(XmlTree &&) = default;

private:
    QString m_declaration;
    std::unique_ptr<XmlElement> m_root;
    std::vector<XmlElement::Node> m_prolog; // comments and PIs before the root
};

// True when `name` is usable as an element or attribute name (an XML NCName).
bool isXmlName(const QString &name);

} // namespace usws
