/*
 * Reads and changes single attribute values of an Android manifest. Each public operation checks
 * its arguments before it touches the file, then loads the file once into a Manifest, finds the
 * element, and measures the attribute's expanded length before reading the value. A change is made
 * twice, in the raw bytes and in the libxml2 tree, and the file is replaced when both agree. Node
 * and attribute pointers passed between the helpers belong to the Manifest's tree, so the Manifest
 * has to outlive them. Failures are logged by the helper that meets them and come back as an empty
 * optional or ManifestEdit::Failed.
 */
#include "kit/core/AndroidManifest.h"

#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "kit/core/XmlText.h"
#include "platform/engine/log.h"

namespace PelmoraSDKSlim {
namespace {

// libxml2 strings are unsigned char; X and its reverse C only cast, so the result lives as long as
// the argument does.
const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// These deleters let every early return below release its libxml2 object; unique_ptr does not call
// them for a null pointer.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct XPathContextFree {
    void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
// Frees the result and its node list but not the elements listed, which stay with the document.
// SelectMetaData relies on this when it returns one of them.
struct XPathObjectFree {
    void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};
struct ParserFree {
    void operator()(xmlParserCtxt* p) const { xmlFreeParserCtxt(p); }
};
// Strings that libxml2 hands out must go back through xmlFree, not delete.
struct XmlFree {
    void operator()(xmlChar* s) const { xmlFree(s); }
};

std::string Origin(std::string_view func) { return "AndroidManifest." + std::string(func) + "()"; }

// A null libxml2 string becomes an empty one, because constructing std::string from null is
// undefined.
std::string Text(const xmlChar* s) { return s ? std::string(C(s)) : std::string(); }

// xmlNodeGetContent builds a new string with entities expanded, so its size can far exceed what
// the file shows; ValueOf measures the attribute before calling this. The cast works because
// xmlAttr begins with the same common fields as xmlNode.
std::string Content(xmlAttr* attr) {
    std::unique_ptr<xmlChar, XmlFree> v(xmlNodeGetContent(reinterpret_cast<xmlNode*>(attr)));
    return Text(v.get());
}

// A non-null result that is an attribute actually present on the element
// (not a default one from a DTD).
xmlAttr* PresentAttribute(xmlNode* node, const char* name, const xmlChar* ns) {
    // A null ns matches an attribute without a namespace, which is how "package" is found. For a
    // default from a DTD libxml2 returns the declaration, which has another type and must not be
    // used as an attribute.
    xmlAttr* attr = xmlHasNsProp(node, X(name), ns);
    return attr && attr->type == XML_ATTRIBUTE_NODE ? attr : nullptr;
}

// SelectMetaData pastes the node test into an XPath expression as it stands, so just these two
// constants are let through.
bool IsFixedNodeTest(std::string_view node) {
    return node == AndroidManifest::k_AppLovinSDKKeyNode || node == AndroidManifest::k_AdMobAppIdNode;
}

// The static string keeps the returned pointer valid and null-terminated for the whole run.
const xmlChar* AndroidNs() {
    static const std::string ns(AndroidManifest::k_AndroidNamespace);
    return X(ns.c_str());
}

// No network, no entity substitution, no external DTD; errors are reported by us, not on stderr.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
// A declared entity may stand for this much text at most, and an attribute
// this long; a few hundred bytes of entities could otherwise stand for gigabytes.
constexpr size_t kMaxEntityText = 4096;
constexpr size_t kMaxAttributeText = 65536;

// doc is parsed from exactly these bytes. SaveAttribute depends on that: it counts an element's
// position in the tree and uses the number to find the same start tag in the bytes.
struct Manifest {
    std::string path;
    std::string bytes;
    engine::FileStamp stamp;  // the file as read; a save checks it is still that file
    std::unique_ptr<xmlDoc, DocFree> doc;
};

// Returns the tree, or null with the cause in reason. The length is narrowed to int for libxml2,
// so the text must be small enough to fit one.
std::unique_ptr<xmlDoc, DocFree> Parse(std::string_view bytes, const char* url, std::string* reason) {
    std::unique_ptr<xmlParserCtxt, ParserFree> parser(xmlNewParserCtxt());
    if (!parser) {
        *reason = "out of memory";
        return nullptr;
    }
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()), url, nullptr, kParseOptions));
    // The document does not belong to the parser context, so it can be returned although the
    // context is freed here.
    if (doc && parser->wellFormed && xmlDocGetRootElement(doc.get())) return doc;
    *reason = "no root element";
    // The error is owned by the parser context, so its text is copied before the context goes.
    // libxml2 ends messages with a newline, which is trimmed to keep the log entry on one line.
    if (const xmlError* e = xmlCtxtGetLastError(parser.get()); e && e->message) {
        *reason = "line " + std::to_string(e->line) + ": " + e->message;
        while (!reason->empty() && (reason->back() == '\n' || reason->back() == ' ')) reason->pop_back();
    }
    return nullptr;
}

// How long the text of general entities grows when expanded; past the bound counts as too long.
class EntityText {
public:
    // Borrows the document, which must outlive this object.
    explicit EntityText(xmlDoc* doc) : m_doc(doc) {}

    size_t Of(const xmlChar* name, int depth = 0) {
        const std::string key(C(name));
        if (auto it = m_known.find(key); it != m_known.end()) return it->second;
        xmlEntity* ent = xmlGetDocEntity(m_doc, name);
        size_t size = 0;
        // A name that is not declared counts as too long, so an attribute using it is refused. An
        // entity without stored text, such as an external one that was not loaded, keeps the size
        // 0.
        if (!ent || depth > 40) size = kTooLong;
        else if (ent->etype == XML_INTERNAL_PREDEFINED_ENTITY) size = 1;
        else if (ent->content) size = OfText(C(ent->content), depth + 1);
        m_known[key] = size;
        return size;
    }
    // The text with every "&name;" expanded (character references are already resolved in entity text).
    size_t OfText(std::string_view text, int depth) {
        size_t size = 0;
        for (size_t i = 0; i < text.size() && size < kTooLong; ++i) {
            const size_t semi = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
            // The next character is read only after a ';' was found further on, so the index stays
            // in range. A lone '&' counts as one byte, and a character reference is counted as
            // written: "&#65;" adds 5 though it stands for one letter, so the estimate errs on the
            // high side.
            if (semi == std::string_view::npos || text[i + 1] == '#') {
                ++size;
                continue;
            }
            const std::string ref(text.substr(i + 1, semi - i - 1));
            m_known.emplace(ref, kTooLong);  // a loop back to a name in progress is too long
            size += Of(X(ref.c_str()), depth);
            i = semi;
        }
        // The loop stops once the bound is reached and one step adds at most kTooLong, so the sum
        // cannot overflow before it is capped.
        return std::min(size, kTooLong);
    }
    // The first declared entity whose expansion is past the bound, or nullptr.
    const xmlChar* TooLong() {
        // Without an internal DTD subset the document declares no entities, and there is nothing
        // to measure.
        if (!m_doc->intSubset || !m_doc->intSubset->entities) return nullptr;
        // xmlHashScan takes a plain function pointer, so the lambda cannot capture and gets its
        // state through this struct.
        struct Scan {
            EntityText* self;
            const xmlChar* found;
        } scan{this, nullptr};
        // The scan cannot be stopped early; once a name is found the remaining entries are skipped
        // by the test. Entries come in the hash table's order, so with several oversized entities
        // the one reported need not be the first in the file.
        xmlHashScan(static_cast<xmlHashTablePtr>(m_doc->intSubset->entities),
                    [](void* payload, void* data, const xmlChar*) {
                        auto* s = static_cast<Scan*>(data);
                        auto* ent = static_cast<xmlEntity*>(payload);
                        // An entity is judged even if nothing uses it: 4096 bytes of plain text
                        // pass, 4097 are refused.
                        if (!s->found && ent->content && s->self->OfText(C(ent->content), 0) > kMaxEntityText)
                            s->found = ent->name;
                    },
                    &scan);
        return scan.found;
    }
    // An attribute's value once expanded, or kTooLong.
    size_t OfAttribute(xmlAttr* attr) {
        // The parser leaves entities unsubstituted, so the value is a list of text nodes and
        // entity references. The total matters as well as each entity: sixteen references to a
        // 4096-byte text give 65536 and pass, while a seventeenth brings the result to kTooLong.
        size_t size = 0;
        for (xmlNode* n = attr->children; n && size < kTooLong; n = n->next) {
            if (n->type == XML_TEXT_NODE && n->content) size += static_cast<size_t>(xmlStrlen(n->content));
            else if (n->type == XML_ENTITY_REF_NODE) size += Of(n->name);
        }
        return std::min(size, kTooLong);
    }

    // One more than the longest attribute allowed, so a capped size still compares as greater than
    // kMaxAttributeText.
    static constexpr size_t kTooLong = kMaxAttributeText + 1;

private:
    xmlDoc* m_doc;
    std::map<std::string, size_t> m_known;
};

// Loads the whole manifest; logs and returns nothing when the file is missing or not well formed.
std::optional<Manifest> Load(std::string_view dataFolder, std::string_view func, std::string_view what) {
    Manifest m;
    m.path = AndroidManifest::ManifestPath(dataFolder);
    std::string why;
    if (!engine::ReadFileLimited(m.path, engine::kMaxSettingsFileBytes, m.bytes, why, &m.stamp)) {
        engine::Log::Error(Origin(func) + " cannot read the manifest " + why + " (" + std::string(what) + ")");
        return std::nullopt;
    }

    // Repeated calls are harmless; libxml2 does the set-up once.
    xmlInitParser();
    std::string reason;
    m.doc = Parse(m.bytes, m.path.c_str(), &reason);
    if (!m.doc) {
        engine::Log::Error(Origin(func) + " the manifest " + m.path + " is not well-formed XML (" + reason + "; " +
                           std::string(what) + ")");
        return std::nullopt;
    }
    // Must follow the parse, which supplies the declarations, and come before any value is read,
    // since reading is what expands them.
    EntityText entities(m.doc.get());
    if (const xmlChar* name = entities.TooLong()) {
        engine::Log::Error(Origin(func) + " refused the manifest " + m.path + ": its entity " + C(name) +
                           " stands for more than " + std::to_string(kMaxEntityText) + " bytes of text (" +
                           std::string(what) + ")");
        return std::nullopt;
    }
    // Moving the Manifest hands over the pointer to the tree, so the nodes themselves stay where
    // they are.
    return m;
}

// The attribute's value, unless it is longer than an attribute may be.
std::optional<std::string> ValueOf(const Manifest& m, xmlAttr* attr, std::string_view func, std::string_view what) {
    // The length is checked first because Content allocates the whole expanded value.
    if (EntityText(m.doc.get()).OfAttribute(attr) > kMaxAttributeText) {
        engine::Log::Error(Origin(func) + " refused the manifest " + m.path + ": the attribute " + C(attr->name) +
                           " is longer than " + std::to_string(kMaxAttributeText) + " bytes (" + std::string(what) +
                           ")");
        return std::nullopt;
    }
    return Content(attr);
}

// The first meta-data element below the root that matches the fixed node test.
xmlNode* SelectMetaData(const Manifest& m, std::string_view node, std::string_view func) {
    // The prefix registered here serves the expression alone. Matching goes by namespace URI, so
    // the manifest may bind another prefix to it.
    std::unique_ptr<xmlXPathContext, XPathContextFree> ctx(xmlXPathNewContext(m.doc.get()));
    if (!ctx || xmlXPathRegisterNs(ctx.get(), X("android"), AndroidNs()) != 0) {
        engine::Log::Error(Origin(func) + " cannot search the manifest " + m.path + " (node: " + std::string(node) +
                           ")");
        return nullptr;
    }
    // The node test is inserted without escaping; callers must have passed it through
    // RefuseUnknownNode.
    const std::string expr = "descendant::meta-data[@" + std::string(node) + "]";
    std::unique_ptr<xmlXPathObject, XPathObjectFree> found(
        xmlXPathNodeEval(xmlDocGetRootElement(m.doc.get()), X(expr.c_str()), ctx.get()));
    // A failed evaluation gives no object, and a search without matches may give a null or an
    // empty set, so all three are handled alike.
    xmlNodeSet* set = found ? found->nodesetval : nullptr;
    if (!set || set->nodeNr == 0) {
        engine::Log::Error(Origin(func) + " found no meta-data node " + std::string(node) + " in the manifest " +
                           m.path);
        return nullptr;
    }
    return set->nodeTab[0];
}

// The element's place among the document's start tags (0 is the root), not counting text that entities stand for.
size_t ElementIndex(xmlDoc* doc, xmlNode* target) {
    size_t index = 0;
    bool found = false;
    // The lambda calls itself, which needs a named std::function. Elements are counted before
    // their children, in the order of their start tags: with a root whose one child holds two
    // meta-data elements, the root is 0, the child 1 and the second meta-data 3. Entity references
    // are skipped by the type test, as their elements have no tags at that place in the file.
    const std::function<void(xmlNode*)> walk = [&](xmlNode* n) {
        for (; n && !found; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            if (n == target) {
                found = true;
                return;
            }
            ++index;
            walk(n->children);
        }
    };
    walk(doc->children);
    return index;
}

// Gives two trees a common UTF-8 form to compare. libxml2 allocates the buffer, so it is copied
// and then freed.
std::string Serialised(xmlDoc* doc) {
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &text, &size, "UTF-8");
    std::string out = text ? std::string(C(text), static_cast<size_t>(size)) : std::string();
    xmlFree(text);
    return out;
}

// Sets the attribute by replacing only its value's bytes in the file, so the
// rest of the document keeps its layout, line endings and encoding. The new
// bytes must parse to the document the DOM change gives, or nothing is written.
bool SaveAttribute(Manifest& m, xmlNode* element, xmlAttr* attr, const std::string& value, std::string_view func,
                   std::string_view what) {
    std::string error;
    // The raw text is searched by the name as written there, so the prefix is put back: "value"
    // with the prefix "android" becomes "android:value".
    std::string qname = C(attr->name);
    if (attr->ns && attr->ns->prefix) qname = std::string(C(attr->ns->prefix)) + ":" + qname;
    const size_t index = ElementIndex(m.doc.get(), element);
    std::optional<XmlText> text = XmlText::From(m.bytes, m.doc->encoding ? C(m.doc->encoding) : "", &error);
    if (text && text->SetAttribute(index, qname, value, &error)) {
        std::string reason;
        std::unique_ptr<xmlDoc, DocFree> edited = Parse(text->bytes(), m.path.c_str(), &reason);
        // The tree has to be changed before the two serialised forms are compared. If a later step
        // fails, the tree holds the new value while the file keeps the old one, so the Manifest
        // must not be used again; both callers return at once.
        if (!xmlSetNsProp(element, attr->ns, attr->name, X(value.c_str())))
            error = "out of memory";
        else if (!edited || Serialised(edited.get()) != Serialised(m.doc.get()))
            error = "the edited text would not read back as the same document with the new value";
        else if (FileExtensions::WriteFileAtomically(m.path, text->bytes(), error, &m.stamp))
            return true;
    }
    engine::Log::Error(Origin(func) + " cannot save the manifest " + m.path + " (" + std::string(what) + "): " + error +
                       "; the file is left as it was");
    return false;
}

// True means refused and already logged. Called before the manifest is read, so an unknown node
// test costs no file access.
bool RefuseUnknownNode(std::string_view dataFolder, std::string_view node, std::string_view func) {
    if (IsFixedNodeTest(node)) return false;
    engine::Log::Error(Origin(func) + " refused the node test " + std::string(node) + " for the manifest " +
                       AndroidManifest::ManifestPath(dataFolder) + ": only the known meta-data node tests are allowed");
    return true;
}

}  // namespace

// The data folder stands in for the leading "Assets" of the constant, so that part is dropped:
// "Assets/x.xml" with the folder "/p/Assets" gives "/p/Assets/x.xml".
std::string AndroidManifest::ManifestPath(std::string_view i_DataFolder) {
    constexpr std::string_view assets = "Assets";
    std::string_view rest = Constants::k_AndroidManifestPath;
    if (rest.starts_with(assets)) rest.remove_prefix(assets.size());
    return std::string(i_DataFolder) + std::string(rest);
}

// Masks the SDK key for the log and leaves other nodes' values whole. "abcdefgh1234" becomes
// "****1234"; a key of four characters or fewer shows as "****", since its last four would be all
// of it. An empty key stays empty, so the log still tells that none is set.
std::string AndroidManifest::LoggedValue(std::string_view i_NodeName, std::string_view i_Value) {
    if (i_NodeName != k_AppLovinSDKKeyNode || i_Value.empty()) return std::string(i_Value);
    if (i_Value.size() <= 4) return "****";
    return "****" + std::string(i_Value.substr(i_Value.size() - 4));
}

// Reads android:value of the first matching node; the attribute name argument is ignored. An empty
// string means the attribute is there but blank, while nullopt means nothing could be read, and
// callers need to tell the two apart.
std::optional<std::string> AndroidManifest::FetchAndroidManifestData(std::string_view i_DataFolder,
                                                                      std::string_view i_NodeName,
                                                                      std::string_view /*i_AttributeName*/) {
    constexpr std::string_view func = "FetchAndroidManifestData";
    if (RefuseUnknownNode(i_DataFolder, i_NodeName, func)) return std::nullopt;
    const std::string what = "node: " + std::string(i_NodeName);
    std::optional<Manifest> m = Load(i_DataFolder, func, what);
    if (!m) return std::nullopt;
    xmlNode* node = SelectMetaData(*m, i_NodeName, func);
    if (!node) return std::nullopt;
    xmlAttr* attr = PresentAttribute(node, "value", AndroidNs());
    if (!attr) {
        // Reading nothing as "" would blank the id kept in the settings.
        engine::Log::Error(Origin(func) + " the meta-data node " + std::string(i_NodeName) + " in the manifest " +
                           m->path + " has no android:value; nothing was fetched");
        return std::nullopt;
    }
    std::optional<std::string> value = ValueOf(*m, attr, func, what);
    if (!value) return std::nullopt;
    engine::Log::Error("AndroidManifest fetched succesfully. Node: " + std::string(i_NodeName) +
                       " Value: " + LoggedValue(i_NodeName, *value));
    return value;
}

// NoChange means there is no android:value to replace, since none is ever added; just then
// o_Unchanged receives the reason, if it is not null. Saved also covers a manifest that already
// held the value.
ManifestEdit AndroidManifest::SaveAndroidManifestData(std::string_view i_DataFolder, std::string_view i_Value,
                                                      std::string_view i_NodeName,
                                                      std::string_view /*i_AttributeName*/,
                                                      std::string* o_Unchanged) {
    constexpr std::string_view func = "SaveAndroidManifestData";
    if (RefuseUnknownNode(i_DataFolder, i_NodeName, func)) return ManifestEdit::Failed;
    const std::string what = "node: " + std::string(i_NodeName);
    if (i_Value.size() > kMaxAttributeText) {
        engine::Log::Error(Origin(func) + " refused a value longer than " + std::to_string(kMaxAttributeText) +
                           " bytes for the manifest " + ManifestPath(i_DataFolder) + " (" + what + ")");
        return ManifestEdit::Failed;
    }
    std::optional<Manifest> m = Load(i_DataFolder, func, what);
    if (!m) return ManifestEdit::Failed;
    xmlNode* node = SelectMetaData(*m, i_NodeName, func);
    if (!node) return ManifestEdit::Failed;
    xmlAttr* attr = PresentAttribute(node, "value", AndroidNs());
    if (!attr) {
        if (o_Unchanged) *o_Unchanged = "the meta-data node has no android:value";
        return ManifestEdit::NoChange;
    }
    // The old value must be readable even though it is about to be replaced, so an over-long one
    // makes the save fail.
    const std::optional<std::string> current = ValueOf(*m, attr, func, what);
    if (!current) return ManifestEdit::Failed;
    const std::string value(i_Value);
    // Equality is tested first, so an unchanged value leaves the file untouched.
    if (*current != value && !SaveAttribute(*m, node, attr, value, func, what)) return ManifestEdit::Failed;
    engine::Log::Error("AndroidManifest saved succesfully, Node: " + std::string(i_NodeName) +
                       " Value: " + LoggedValue(i_NodeName, value));
    return ManifestEdit::Saved;
}

ManifestEdit AndroidManifest::UpdateAndroidManifestPackageName(std::string_view i_DataFolder,
                                                               std::string_view i_PackageName,
                                                               std::string* o_Unchanged) {
    constexpr std::string_view func = "UpdateAndroidManifestPackageName";
    const std::string what = "node: root element, attribute package";
    if (i_PackageName.empty() || i_PackageName.size() > kMaxAttributeText) {
        // An empty package breaks the build and would stop every later update.
        engine::Log::Error(Origin(func) + " refused " + (i_PackageName.empty() ? "an empty" : "an over-long") +
                           " package name for the manifest " + ManifestPath(i_DataFolder) + " (" + what + ")");
        return ManifestEdit::Failed;
    }
    std::optional<Manifest> m = Load(i_DataFolder, func, what);
    if (!m) return ManifestEdit::Failed;
    xmlNode* root = xmlDocGetRootElement(m->doc.get());
    // "package" carries no namespace, hence the null.
    xmlAttr* attr = PresentAttribute(root, "package", nullptr);
    if (!attr) {
        if (o_Unchanged) *o_Unchanged = "the root element has no package attribute";
        return ManifestEdit::NoChange;
    }
    const std::optional<std::string> current = ValueOf(*m, attr, func, what);
    if (!current) return ManifestEdit::Failed;
    // An empty package is left alone and reported as NoChange, as a missing one is, so this call
    // never fills in a first name.
    if (current->empty()) {
        if (o_Unchanged) *o_Unchanged = "the root element's package attribute is empty";
        return ManifestEdit::NoChange;
    }
    const std::string name(i_PackageName);
    // As with the meta-data value, the same name again skips the write and still counts as Saved.
    if (*current != name && !SaveAttribute(*m, root, attr, name, func, what)) return ManifestEdit::Failed;
    engine::Log::Error("AndroidManifest saved succesfully, New PackageName: " + name);
    return ManifestEdit::Saved;
}

}  // namespace PelmoraSDKSlim
