#include "kit/core/AndroidManifest.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/engine/log.h"

namespace PelmoraSDKSlim {
namespace {

namespace fs = std::filesystem;

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct XPathContextFree {
    void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
struct XPathObjectFree {
    void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};
struct ParserFree {
    void operator()(xmlParserCtxt* p) const { xmlFreeParserCtxt(p); }
};
struct XmlFree {
    void operator()(xmlChar* s) const { xmlFree(s); }
};

std::string Origin(std::string_view func) { return "AndroidManifest." + std::string(func) + "()"; }

std::string Text(const xmlChar* s) { return s ? std::string(C(s)) : std::string(); }

std::string Content(xmlAttr* attr) {
    std::unique_ptr<xmlChar, XmlFree> v(xmlNodeGetContent(reinterpret_cast<xmlNode*>(attr)));
    return Text(v.get());
}

// A non-null result that is an attribute actually present on the element
// (not a default one from a DTD).
xmlAttr* PresentAttribute(xmlNode* node, const char* name, const xmlChar* ns) {
    xmlAttr* attr = xmlHasNsProp(node, X(name), ns);
    return attr && attr->type == XML_ATTRIBUTE_NODE ? attr : nullptr;
}

bool IsFixedNodeTest(std::string_view node) {
    return node == AndroidManifest::k_AppLovinSDKKeyNode || node == AndroidManifest::k_AdMobAppIdNode;
}

const xmlChar* AndroidNs() {
    static const std::string ns(AndroidManifest::k_AndroidNamespace);
    return X(ns.c_str());
}

// No network, no entity substitution, no external DTD; errors are reported by us, not on stderr.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Whether bytes about to be saved parse again: an encoding such as UTF-7
// rewrites the markup itself, and such a file could never be read back.
bool ReadsBack(std::string_view bytes) {
    std::unique_ptr<xmlParserCtxt, ParserFree> parser(xmlNewParserCtxt());
    if (!parser) return false;
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, kParseOptions));
    return doc && parser->wellFormed && xmlDocGetRootElement(doc.get());
}

struct Manifest {
    std::string path;
    std::unique_ptr<xmlDoc, DocFree> doc;
    bool hasDeclaration = true;
};

// Loads the whole manifest; logs and returns nothing when the file is missing or not well formed.
std::optional<Manifest> Load(std::string_view dataFolder, std::string_view func, std::string_view what) {
    Manifest m;
    m.path = AndroidManifest::ManifestPath(dataFolder);
    std::ifstream in(m.path, std::ios::binary);
    if (!in) {
        engine::Log::Error(Origin(func) + " cannot read the manifest " + m.path + " (" + std::string(what) + ")");
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();

    std::string_view head(data);
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    m.hasDeclaration = head.starts_with("<?xml");

    xmlInitParser();
    std::unique_ptr<xmlParserCtxt, ParserFree> parser(xmlNewParserCtxt());
    if (!parser) {
        engine::Log::Error(Origin(func) + " cannot parse the manifest " + m.path + " (" + std::string(what) + ")");
        return std::nullopt;
    }
    m.doc.reset(xmlCtxtReadMemory(parser.get(), data.data(), static_cast<int>(data.size()), m.path.c_str(),
                                  nullptr, kParseOptions));
    if (!m.doc || !parser->wellFormed || !xmlDocGetRootElement(m.doc.get())) {
        std::string reason = "no root element";
        if (const xmlError* e = xmlCtxtGetLastError(parser.get()); e && e->message) {
            reason = "line " + std::to_string(e->line) + ": " + e->message;
            while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
        }
        engine::Log::Error(Origin(func) + " the manifest " + m.path + " is not well-formed XML (" + reason + "; " +
                           std::string(what) + ")");
        return std::nullopt;
    }
    return m;
}

// The first meta-data element below the root that matches the fixed node test.
xmlNode* SelectMetaData(const Manifest& m, std::string_view node, std::string_view func) {
    std::unique_ptr<xmlXPathContext, XPathContextFree> ctx(xmlXPathNewContext(m.doc.get()));
    if (!ctx || xmlXPathRegisterNs(ctx.get(), X("android"), AndroidNs()) != 0) {
        engine::Log::Error(Origin(func) + " cannot search the manifest " + m.path + " (node: " + std::string(node) +
                           ")");
        return nullptr;
    }
    const std::string expr = "descendant::meta-data[@" + std::string(node) + "]";
    std::unique_ptr<xmlXPathObject, XPathObjectFree> found(
        xmlXPathNodeEval(xmlDocGetRootElement(m.doc.get()), X(expr.c_str()), ctx.get()));
    xmlNodeSet* set = found ? found->nodesetval : nullptr;
    if (!set || set->nodeNr == 0) {
        engine::Log::Error(Origin(func) + " found no meta-data node " + std::string(node) + " in the manifest " +
                           m.path);
        return nullptr;
    }
    return set->nodeTab[0];
}

bool Save(const Manifest& m, std::string_view func, std::string_view what) {
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
    bool serialised = false;
    if (buffer) {
        const char* encoding = m.doc->encoding ? C(m.doc->encoding) : nullptr;
        if (xmlSaveCtxt* save = xmlSaveToBuffer(buffer.get(), encoding, m.hasDeclaration ? 0 : XML_SAVE_NO_DECL)) {
            const long written = xmlSaveDoc(save, m.doc.get());
            serialised = xmlSaveClose(save) >= 0 && written >= 0;
        }
    }
    std::string error = "cannot serialise the document";
    if (serialised) {
        std::string_view bytes(C(xmlBufferContent(buffer.get())), static_cast<size_t>(xmlBufferLength(buffer.get())));
        if (!ReadsBack(bytes))
            error = "the document would not read back in its encoding " +
                    std::string(m.doc->encoding ? C(m.doc->encoding) : "UTF-8") + "; the file is left as it was";
        else if (FileExtensions::WriteFileAtomically(m.path, bytes, error))
            return true;
    }
    engine::Log::Error(Origin(func) + " cannot save the manifest " + m.path + " (" + std::string(what) + "): " + error);
    return false;
}

bool RefuseUnknownNode(std::string_view dataFolder, std::string_view node, std::string_view func) {
    if (IsFixedNodeTest(node)) return false;
    engine::Log::Error(Origin(func) + " refused the node test " + std::string(node) + " for the manifest " +
                       AndroidManifest::ManifestPath(dataFolder) + ": only the known meta-data node tests are allowed");
    return true;
}

}  // namespace

std::string AndroidManifest::ManifestPath(std::string_view i_DataFolder) {
    constexpr std::string_view assets = "Assets";
    std::string_view rest = Constants::k_AndroidManifestPath;
    if (rest.starts_with(assets)) rest.remove_prefix(assets.size());
    return std::string(i_DataFolder) + std::string(rest);
}

std::string AndroidManifest::LoggedValue(std::string_view i_NodeName, std::string_view i_Value) {
    if (i_NodeName != k_AppLovinSDKKeyNode || i_Value.empty()) return std::string(i_Value);
    if (i_Value.size() <= 4) return "****";
    return "****" + std::string(i_Value.substr(i_Value.size() - 4));
}

std::optional<std::string> AndroidManifest::FetchAndroidManifestData(std::string_view i_DataFolder,
                                                                      std::string_view i_NodeName,
                                                                      std::string_view /*i_AttributeName*/) {
    constexpr std::string_view func = "FetchAndroidManifestData";
    if (RefuseUnknownNode(i_DataFolder, i_NodeName, func)) return std::nullopt;
    std::optional<Manifest> m = Load(i_DataFolder, func, "node: " + std::string(i_NodeName));
    if (!m) return std::nullopt;
    xmlNode* node = SelectMetaData(*m, i_NodeName, func);
    if (!node) return std::nullopt;
    xmlAttr* attr = PresentAttribute(node, "value", AndroidNs());
    std::string value = attr ? Content(attr) : std::string();
    engine::Log::Error("AndroidManifest fetched succesfully. Node: " + std::string(i_NodeName) +
                       " Value: " + LoggedValue(i_NodeName, value));
    return value;
}

ManifestEdit AndroidManifest::SaveAndroidManifestData(std::string_view i_DataFolder, std::string_view i_Value,
                                                      std::string_view i_NodeName,
                                                      std::string_view /*i_AttributeName*/) {
    constexpr std::string_view func = "SaveAndroidManifestData";
    if (RefuseUnknownNode(i_DataFolder, i_NodeName, func)) return ManifestEdit::Failed;
    const std::string what = "node: " + std::string(i_NodeName);
    std::optional<Manifest> m = Load(i_DataFolder, func, what);
    if (!m) return ManifestEdit::Failed;
    xmlNode* node = SelectMetaData(*m, i_NodeName, func);
    if (!node) return ManifestEdit::Failed;
    xmlAttr* attr = PresentAttribute(node, "value", AndroidNs());
    if (!attr) return ManifestEdit::NoChange;
    const std::string value(i_Value);
    if (Content(attr) != value) {
        // Set through the DOM on the attribute's own namespace, so the document's prefix is kept.
        if (!xmlSetNsProp(node, attr->ns, X("value"), X(value.c_str())) || !Save(*m, func, what))
            return ManifestEdit::Failed;
    }
    engine::Log::Error("AndroidManifest saved succesfully, Node: " + std::string(i_NodeName) +
                       " Value: " + LoggedValue(i_NodeName, value));
    return ManifestEdit::Saved;
}

ManifestEdit AndroidManifest::UpdateAndroidManifestPackageName(std::string_view i_DataFolder,
                                                               std::string_view i_PackageName) {
    constexpr std::string_view func = "UpdateAndroidManifestPackageName";
    const std::string what = "node: root element, attribute package";
    if (i_PackageName.empty()) {
        // An empty package breaks the build and would stop every later update.
        engine::Log::Error(Origin(func) + " refused an empty package name for the manifest " +
                           ManifestPath(i_DataFolder) + " (" + what + ")");
        return ManifestEdit::Failed;
    }
    std::optional<Manifest> m = Load(i_DataFolder, func, what);
    if (!m) return ManifestEdit::Failed;
    xmlNode* root = xmlDocGetRootElement(m->doc.get());
    xmlAttr* attr = PresentAttribute(root, "package", nullptr);
    if (!attr) return ManifestEdit::NoChange;
    const std::string current = Content(attr);
    if (current.empty()) return ManifestEdit::NoChange;
    const std::string name(i_PackageName);
    if (current != name) {
        if (!xmlSetNsProp(root, nullptr, X("package"), X(name.c_str())) || !Save(*m, func, what))
            return ManifestEdit::Failed;
    }
    engine::Log::Error("AndroidManifest saved succesfully, New PackageName: " + name);
    return ManifestEdit::Saved;
}

bool FileExtensions::WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        error = "cannot create a temporary file next to it: " + std::string(std::strerror(errno));
        return false;
    }
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    if (!ok) error = "cannot write the temporary file " + tmp + ": " + std::strerror(errno);
    if (ok && ::fchmod(fd, mode) != 0) {
        ok = false;
        error = "cannot set the mode of " + tmp + ": " + std::strerror(errno);
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = "cannot flush " + tmp + ": " + std::strerror(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = "cannot close " + tmp + ": " + std::strerror(errno);
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = "cannot replace it: " + std::string(std::strerror(errno));
    }
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

void FileExtensions::CreateDirectoryIfNotExists(std::string_view folder) {
    if (folder.empty()) return;
    const fs::path dir = fs::path(folder).parent_path();
    if (dir.empty()) return;
    std::error_code ec;
    if (fs::exists(dir, ec)) return;
    if (!fs::create_directories(dir, ec) && ec)
        engine::Log::Error("FileExtensions.CreateDirectoryIfNotExists() cannot create " + dir.string() + ": " +
                           ec.message());
}

}  // namespace PelmoraSDKSlim
