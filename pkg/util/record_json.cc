/*
 * Turns a package record, or a path with its listing error, into one JSON object appended to the
 * caller's string. AppendPackageJSON sends each field through a RecordWriter, which drops empty
 * values, while AppendUnlistedJSON writes its three members unconditionally. Both build the object
 * in a local json::Writer and share ErrorObject for the shape of an error.
 */
#include "pkg/util/record_json.h"

#include <vector>

#include "pkg/json/json.h"

namespace util {

namespace {

// Writes the members of a record, each only when it is not empty.
class RecordWriter {
 public:
  explicit RecordWriter(json::Writer* w) : w_(w) {}

  // The emptiness test comes before Key, here and in the methods below, because a key written
  // without a value would break the object.
  void Text(std::string_view name, const std::string& v) {
    if (v.empty()) return;
    w_->Key(name);
    w_->String(v);
  }
  void Bool(std::string_view name, bool v) {
    if (!v) return;
    w_->Key(name);
    w_->Bool(true);
  }
  // An absent list and a present but empty one look the same in the output: neither leaves a key.
  void List(std::string_view name, const load::StringList& v) {
    if (!v || v->empty()) return;
    w_->Key(name);
    w_->BeginArray();
    for (const std::string& s : *v) w_->String(s);
    w_->EndArray();
  }
  void List(std::string_view name, const load::DepList& v) {
    if (v.size() == 0) return;
    w_->Key(name);
    w_->BeginArray();
    for (size_t i = 0; i < v.size(); ++i) w_->String(v.path(i));
    w_->EndArray();
  }
  void Error(std::string_view name, const load::PackageError* e) {
    if (e == nullptr) return;
    w_->Key(name);
    ErrorObject(*w_, e->ImportStack, e->Pos, e->Err);
  }
  void Errors(std::string_view name, const std::optional<std::vector<load::PackageErrorPtr>>& v) {
    if (!v || v->empty()) return;
    w_->Key(name);
    w_->BeginArray();
    for (const load::PackageErrorPtr& e : *v) {
      // A null element is written as null rather than skipped, so the array keeps the length and
      // positions of the vector.
      if (e == nullptr) {
        w_->Null();
      } else {
        ErrorObject(*w_, e->ImportStack, e->Pos, e->Err);
      }
    }
    w_->EndArray();
  }

  // Static, so that AppendUnlistedJSON can call it without a RecordWriter. Unlike the methods
  // above, it writes empty members too.
  static void ErrorObject(json::Writer& w, const std::vector<std::string>& stack,
                          const std::string& pos, const std::string& err) {
    w.BeginObject();
    w.Key("ImportStack");
    w.BeginArray();
    for (const std::string& s : stack) w.String(s);
    w.EndArray();
    w.Key("Pos");
    w.String(pos);
    w.Key("Err");
    w.String(err);
    w.EndObject();
  }

 private:
  // Borrowed, not owned: the writer must outlive this object, and its object must be open when a
  // member is written.
  json::Writer* w_;
};

}  // namespace

// The order of the calls below is the order of the keys in the output, so moving a line changes
// the JSON.
void AppendPackageJSON(std::string* out, const load::PackagePublic& p) {
  json::Writer w;
  w.BeginObject();
  RecordWriter r(&w);
  r.Text("Dir", p.Dir);
  r.Text("ImportPath", p.ImportPath);
  r.Text("ImportComment", p.ImportComment);
  r.Text("Name", p.Name);
  r.Text("Doc", p.Doc);
  r.Text("Target", p.Target);
  r.Text("Shlib", p.Shlib);
  r.Text("Root", p.Root);
  r.Text("ConflictDir", p.ConflictDir);
  r.Bool("Goroot", p.Goroot);
  r.Bool("Standard", p.Standard);
  r.Bool("BinaryOnly", p.BinaryOnly);
  r.Bool("Incomplete", p.Incomplete);
  r.Bool("Stale", p.Stale);
  r.Text("StaleReason", p.StaleReason);
  r.List("GoFiles", p.GoFiles);
  r.List("CgoFiles", p.CgoFiles);
  r.List("IgnoredGoFiles", p.IgnoredGoFiles);
  r.List("CFiles", p.CFiles);
  r.List("CXXFiles", p.CXXFiles);
  r.List("MFiles", p.MFiles);
  r.List("HFiles", p.HFiles);
  r.List("FFiles", p.FFiles);
  r.List("SFiles", p.SFiles);
  r.List("SwigFiles", p.SwigFiles);
  r.List("SwigCXXFiles", p.SwigCXXFiles);
  r.List("SysoFiles", p.SysoFiles);
  r.List("CgoCFLAGS", p.CgoCFLAGS);
  r.List("CgoCPPFLAGS", p.CgoCPPFLAGS);
  r.List("CgoCXXFLAGS", p.CgoCXXFLAGS);
  r.List("CgoFFLAGS", p.CgoFFLAGS);
  r.List("CgoLDFLAGS", p.CgoLDFLAGS);
  r.List("CgoPkgConfig", p.CgoPkgConfig);
  r.List("Imports", p.Imports);
  r.List("Deps", p.Deps);
  r.Error("Error", p.Error.get());
  r.Errors("DepsErrors", p.DepsErrors);
  r.List("TestGoFiles", p.TestGoFiles);
  r.List("TestImports", p.TestImports);
  r.List("XTestGoFiles", p.XTestGoFiles);
  r.List("XTestImports", p.XTestImports);
  w.EndObject();
  // Text already in the string is kept, and no separator or newline is added between records.
  out->append(w.str());
}

void AppendUnlistedJSON(std::string* out, std::string_view path, const lumbra::Error& err) {
  json::Writer w;
  w.BeginObject();
  w.Key("ImportPath");
  w.String(path);
  w.Key("Incomplete");
  w.Bool(true);
  w.Key("Error");
  // The pointer form of dynamic_cast gives null for another error type instead of throwing, which
  // selects the plain branch.
  if (auto* e = dynamic_cast<const load::PackageError*>(&err)) {
    RecordWriter::ErrorObject(w, e->ImportStack, e->Pos, e->Err);
  } else {
    // A plain error with message "x" gives an empty ImportStack array, an empty Pos and "x" as
    // Err.
    RecordWriter::ErrorObject(w, {}, "", err.Message());
  }
  w.EndObject();
  out->append(w.str());
}

}  // namespace util
