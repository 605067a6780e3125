/*
 * Holds a small XML document as an owned tree of elements, reads it with Qt's stream reader and
 * writes it back with the stream writer, keeping the order of attributes and mixed child nodes.
 * While parsing, a stack of raw pointers into the tree tracks the open elements, so text, comments
 * and processing instructions attach to the innermost one. Those outside any element go to the
 * prolog, which serialize() writes ahead of the root. select() walks slash paths down from the
 * root, taking the first matching child at each level.
 */
#include "XmlTree.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace usws {

bool XmlElement::hasAttribute(const QString &name) const
{
    // This is a linear scan. setAttribute keeps names unique, so at most one pair can match.
    for (const auto &a : m_attributes)
        if (a.first == name)
            return true;
    return false;
}

QString XmlElement::attribute(const QString &name, const QString &fallback) const
{
    for (const auto &a : m_attributes)
        if (a.first == name)
            return a.second;
    return fallback;
}

void XmlElement::setAttribute(const QString &name, const QString &value)
{
    // An existing attribute is updated in place so that it keeps its position in a rewritten file.
    // A new name goes at the end.
    for (auto &a : m_attributes) {
        if (a.first == name) {
            a.second = value;
            return;
        }
    }
    m_attributes.append({name, value});
}

XmlElement *XmlElement::child(const QString &name) const
{
    // Only Element nodes are compared. Text, comment and PI nodes mixed in among the children are
    // skipped.
    for (const Node &n : m_nodes)
        if (n.kind == Node::Element && n.element->name() == name)
            return n.element.get();
    return nullptr;
}

XmlElement *XmlElement::appendChild(const QString &name)
{
    Node n;
    n.kind = Node::Element;
    n.element = std::make_unique<XmlElement>(name);
    m_nodes.push_back(std::move(n));
    // This pointer stays valid when more nodes are appended, because the vector moves the
    // unique_ptr and not the element it owns.
    return m_nodes.back().element.get();
}

QList<XmlElement *> XmlElement::childElements() const
{
    QList<XmlElement *> out;
    for (const Node &n : m_nodes)
        if (n.kind == Node::Element)
            out.append(n.element.get());
    return out;
}

QString XmlElement::text() const
{
    QString out;
    // The recursion flattens descendant text in document order, so <a>x<b>y</b>z</a> gives "xyz".
    // Comment and PI text is left out.
    for (const Node &n : m_nodes) {
        if (n.kind == Node::Text)
            out += n.text;
        else if (n.kind == Node::Element)
            out += n.element->text();
    }
    return out;
}

void XmlElement::setText(const QString &text)
{
    // Clearing also destroys the child elements, so any pointers to them from child() or
    // appendChild() are left dangling.
    m_nodes.clear();
    Node n;
    n.kind = Node::Text;
    n.text = text;
    m_nodes.push_back(std::move(n));
}

XmlElement *XmlTree::createRoot(const QString &name)
{
    m_root = std::make_unique<XmlElement>(name);
    return m_root.get();
}

XmlElement *XmlTree::select(const QString &path) const
{
    // SkipEmptyParts makes leading or doubled slashes harmless: "/config//Print" gives the steps
    // config and Print. The first step must name the root itself.
    const QStringList steps = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (steps.isEmpty() || !m_root || m_root->name() != steps.first())
        return nullptr;
    XmlElement *current = m_root.get();
    // The walk stops at the first missing level and leaves current as nullptr.
    for (qsizetype i = 1; i < steps.size() && current; ++i)
        current = current->child(steps.at(i));
    return current;
}

Result<XmlTree> XmlTree::parse(const QByteArray &bytes)
{
    XmlTree tree;
    QXmlStreamReader reader(bytes);
    std::vector<XmlElement *> stack;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::StartDocument: {
            // Keep the declaration as it was written, so saving never adds one.
            if (!reader.documentVersion().isEmpty()) {
                QString decl = QStringLiteral("<?xml version=\"%1\"").arg(reader.documentVersion());
                if (!reader.documentEncoding().isEmpty())
                    decl += QStringLiteral(" encoding=\"%1\"").arg(reader.documentEncoding());
                if (reader.isStandaloneDocument())
                    decl += QStringLiteral(" standalone=\"yes\"");
                decl += QStringLiteral("?>");
                tree.m_declaration = decl;
            }
            const QString enc = reader.documentEncoding().toString().toUpper();
            // serialize() always emits UTF-8 behind the kept declaration, so any other declared
            // encoding would mislabel the saved file. A missing encoding is accepted.
            if (!enc.isEmpty() && enc != QLatin1String("UTF-8") && enc != QLatin1String("UTF8"))
                return Result<XmlTree>::failure(
                    QStringLiteral("不支持的编码 %1, 请先转换为 UTF-8").arg(reader.documentEncoding()));
            break;
        }
        case QXmlStreamReader::StartElement: {
            // The check runs before the push, so at most MaxDepth elements are ever open. The root
            // is depth 1, and a start tag that would be depth 257 fails with its line number.
            if (stack.size() >= MaxDepth)
                return Result<XmlTree>::failure(
                    QStringLiteral("第 %1 行: 元素嵌套超过 %2 层").arg(reader.lineNumber()).arg(MaxDepth));
            XmlElement *el;
            if (stack.empty()) {
                el = tree.createRoot(reader.name().toString());
            } else {
                el = stack.back()->appendChild(reader.name().toString());
            }
            // qualifiedName keeps prefixes such as "xmlns:x", so namespaced attributes round-trip
            // under the name they were written with.
            for (const QXmlStreamAttribute &a : reader.attributes())
                el->setAttribute(a.qualifiedName().toString(), a.value().toString());
            stack.push_back(el);
            break;
        }
        case QXmlStreamReader::EndElement:
            // The reader reports an EndElement only for an open StartElement, so the stack is not
            // empty here.
            stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Indentation between elements is the writer's to make; keeping
            // it would add a layer at every save.
            if (!stack.empty() && !reader.isWhitespace()) {
                XmlElement::Node n;
                n.kind = XmlElement::Node::Text;
                n.text = reader.text().toString();
                // The node is appended directly, because setText would wipe the element's earlier
                // children.
                stack.back()->nodes().push_back(std::move(n));
            }
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction: {
            XmlElement::Node n;
            if (token == QXmlStreamReader::Comment) {
                n.kind = XmlElement::Node::Comment;
                n.text = reader.text().toString();
            } else {
                n.kind = XmlElement::Node::ProcessingInstruction;
                n.target = reader.processingInstructionTarget().toString();
                n.text = reader.processingInstructionData().toString();
            }
            // An empty stack means the node lies outside any element, either before or after the
            // root.
            if (stack.empty())
                tree.m_prolog.push_back(std::move(n));
            else
                stack.back()->nodes().push_back(std::move(n));
            break;
        }
        default:
            break;
        }
    }
    // The error is checked after the loop because the reader reports atEnd() once an error occurs.
    if (reader.hasError())
        return Result<XmlTree>::failure(QStringLiteral("第 %1 行第 %2 列: %3")
                                            .arg(reader.lineNumber())
                                            .arg(reader.columnNumber())
                                            .arg(reader.errorString()));
    // This makes a successful result always carry a root.
    if (!tree.m_root)
        return Result<XmlTree>::failure(QStringLiteral("没有根元素"));
    return tree;
}

// writeElement and writeNodes call each other, recursing once per nesting level. For parsed trees,
// MaxDepth bounds that depth.
static void writeNodes(QXmlStreamWriter &w, const std::vector<XmlElement::Node> &nodes);

static void writeElement(QXmlStreamWriter &w, const XmlElement &el)
{
    w.writeStartElement(el.name());
    for (const auto &a : el.attributes())
        w.writeAttribute(a.first, a.second);
    writeNodes(w, el.nodes());
    w.writeEndElement();
}

static void writeNodes(QXmlStreamWriter &w, const std::vector<XmlElement::Node> &nodes)
{
    for (const XmlElement::Node &n : nodes) {
        switch (n.kind) {
        case XmlElement::Node::Element:
            writeElement(w, *n.element);
            break;
        case XmlElement::Node::Text:
            w.writeCharacters(n.text);
            break;
        case XmlElement::Node::Comment:
            w.writeComment(n.text);
            break;
        case XmlElement::Node::ProcessingInstruction:
            w.writeProcessingInstruction(n.target, n.text);
            break;
        }
    }
}

QByteArray XmlTree::serialize() const
{
    QByteArray body;
    QXmlStreamWriter w(&body);
    // One element a line, indented, so that an administrator can read and
    // edit the file.
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    // writeStartDocument is never called, so the only declaration in the output is the one kept
    // from reading.
    writeNodes(w, m_prolog);
    if (m_root)
        writeElement(w, *m_root);
    if (body.startsWith('\n'))
        body.remove(0, 1); // the writer starts its first element on a new line
    QByteArray out;
    // A tree built with createRoot has no declaration, so its output starts directly with the root
    // element.
    if (!m_declaration.isEmpty())
        out += m_declaration.toUtf8() + "\n";
    return out + body + "\n";
}

bool isXmlName(const QString &name)
{
    if (name.isEmpty())
        return false;
    // The first character must be a letter or an underscore, so "2nd" and "-a" fail. Later
    // characters may also be digits, '-', '.' or combining marks, so "font_used" passes, while "a
    // b" and "x:y" fail.
    const QChar first = name.at(0);
    if (!(first.isLetter() || first == QLatin1Char('_')))
        return false;
    for (const QChar c : name) {
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.'))
            continue;
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining)
            continue;
        return false;
    }
    return true;
}

} // namespace usws
