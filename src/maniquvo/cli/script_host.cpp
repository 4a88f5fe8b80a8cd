// JavaScriptCore side of the geometry tool. The WebAssembly file is mapped, not copied, into an
// ArrayBuffer that owns the mapping. `runTool` is asynchronous only in form: the script
// instantiates the WebAssembly synchronously, so its promise jobs all run before the call returns
// (JavaScriptCore drains them when the outermost call leaves the engine), and by then the script
// has called `answer` or `fail`. The mesh arrays' base64 is written here in native code rather
// than by the engine's script encoder, which is slow in JavaScriptCore's lower tiers.
//
// A tool that runs its request itself is a process of one request: its host is never torn down
// (the process ends right after the answer, and a teardown only collects and frees what exit gives
// back anyway).
#include "script_host.hpp"

#include <jsc/jsc.h>

#include <memory>
#include <optional>

namespace quvo::maniquvo_cli {
namespace {
namespace fs = std::filesystem;

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, Unref>;

std::string take_text(char* text) {
  std::string copy = text ? text : "";
  g_free(text);
  return copy;
}

// A file mapped into memory, privately and writable (copy on write), so that an ArrayBuffer over
// it behaves like one over copied bytes. Mapping costs no copy and touches only the pages read,
// where reading into fresh memory faults in every page of the buffer first.
using MappedFile = std::unique_ptr<GMappedFile, decltype(&g_mapped_file_unref)>;

MappedFile map_file(const fs::path& file) {
  return MappedFile(g_mapped_file_new(file.c_str(), TRUE, nullptr), g_mapped_file_unref);
}

// The mapped bytes; an empty file maps to no address, which callers get as an empty text.
char* bytes_of(GMappedFile* file) {
  char* bytes = g_mapped_file_get_contents(file);
  return bytes ? bytes : const_cast<char*>("");
}

void unref_mapped_file(gpointer file) { g_mapped_file_unref(static_cast<GMappedFile*>(file)); }

using Replies = ScriptHost::Replies;

// The arguments of a variadic call as one line, joined by blanks, as a console writes them.
std::string line_of(GPtrArray* args) {
  std::string line;
  for (guint i = 0; i < args->len; ++i) {
    if (i > 0) line += ' ';
    line += take_text(jsc_value_to_string(static_cast<JSCValue*>(g_ptr_array_index(args, i))));
  }
  return line;
}

void on_print(GPtrArray* args, gpointer replies) {
  auto& report = static_cast<Replies*>(replies)->report;
  report += line_of(args);
  report += '\n';
}

void on_answer(const char* text, gpointer replies) {
  auto& outcome = static_cast<Replies*>(replies)->outcome;
  if (!outcome) outcome = ToolOutcome{0, text ? text : "", {}};
}

void on_fail(int exit_code, const char* message, gpointer replies) {
  auto& outcome = static_cast<Replies*>(replies)->outcome;
  if (!outcome) outcome = ToolOutcome{exit_code == 0 ? 1 : exit_code, message ? message : "", {}};
}

// `encodeBase64(bytes)`: the padded standard base64 of a typed array's bytes, as the engine's own
// encoder writes it.
char* on_encode_base64(JSCValue* array, gpointer) {
  if (!jsc_value_is_typed_array(array)) {
    jsc_context_throw(jsc_value_get_context(array), "encodeBase64: kein typisiertes Array");
    return nullptr;
  }
  const auto* bytes = static_cast<const guchar*>(jsc_value_typed_array_get_data(array, nullptr));
  return g_base64_encode(bytes, jsc_value_typed_array_get_size(array));
}

void set_function(JSCValue* object, const char* name, JSCValue* function) {
  jsc_value_object_set_property(object, name, function);
  g_object_unref(function);
}

// The message of the context's pending exception, which is cleared; none when there is none.
std::optional<std::string> take_exception(JSCContext* context) {
  JSCException* exception = jsc_context_get_exception(context);
  if (!exception) return std::nullopt;
  std::string message = jsc_exception_get_message(exception) ? jsc_exception_get_message(exception) : "";
  jsc_context_clear_exception(context);
  return message;
}

ToolOutcome failure(std::string message) { return ToolOutcome{1, std::move(message), {}}; }

}  // namespace

// JavaScriptCore starts WebAssembly in an interpreter and script code in its lower tiers and
// recompiles what runs hot with its optimising compilers on background threads. A process that
// runs one request and ends does not live long enough for that to pay: measured on whole requests,
// the optimising compiles (OMG for WebAssembly, DFG and FTL for the script) double its time. So it
// compiles the WebAssembly once, at load, with the baseline compiler (BBQ), and keeps script code in
// its baseline tier. The resident engine answers request after request on the same code, where the
// optimising tiers pay for themselves within a few requests (a moderate build: about 155 ms with
// them against 280 ms without), so it keeps them and only skips the interpreters.
// Where the baseline compiler cannot run (no JIT on this machine, or switched off by the user's
// JSC_ settings) the interpreters stay on: JavaScriptCore refuses to start without any tier.
void choose_tiers(Tiers tiers) {
  if (tiers == Tiers::one_request) {
    jsc_options_set_boolean("useOMGJIT", FALSE);
    jsc_options_set_boolean("useDFGJIT", FALSE);
  }
  gboolean jit = FALSE;
  gboolean baseline = FALSE;
  if (jsc_options_get_boolean("useJIT", &jit) && jsc_options_get_boolean("useBBQJIT", &baseline) && jit && baseline) {
    jsc_options_set_boolean("useWasmIPInt", FALSE);
    jsc_options_set_boolean("useWasmLLInt", FALSE);
  }
}

ScriptHost::ScriptHost(const EngineFiles& files, bool resident) {
  const MappedFile script = map_file(files.script);
  if (!script) {
    load_failure_ = failure("Engine-Skript nicht lesbar: " + files.script.string());
    return;
  }
  MappedFile wasm = map_file(files.wasm);
  if (!wasm) {
    load_failure_ = failure("Engine-WebAssembly nicht lesbar: " + files.wasm.string());
    return;
  }

  context_ = jsc_context_new();
  JSCContext* cx = context_;
  Owned<JSCValue> global(jsc_context_get_global_object(cx));
  Replies* replies = replies_.get();

  // The library's loader takes its log functions from the console; everything logged is a report line.
  Owned<JSCValue> console(jsc_value_new_object(cx, nullptr, nullptr));
  for (const char* name : {"log", "info", "warn", "error", "debug"}) {
    set_function(console.get(), name,
                 jsc_value_new_function_variadic(cx, name, G_CALLBACK(on_print), replies, nullptr, G_TYPE_NONE));
  }
  jsc_value_object_set_property(global.get(), "console", console.get());

  Owned<JSCValue> evaluated(jsc_context_evaluate_with_source_uri(cx, bytes_of(script.get()),
                                                                 gssize(g_mapped_file_get_length(script.get())),
                                                                 "maniquvo-classic.js", 1));
  if (auto error = take_exception(cx)) {
    load_failure_ = failure("Engine-Skript fehlerhaft: " + *error);
    return;
  }
  factory_ = jsc_value_object_get_property(global.get(), "Maniquvo");
  tool_ = jsc_value_object_get_property(global.get(), "ManiquvoTool");
  if (!jsc_value_is_function(factory_) || !jsc_value_is_object(tool_)) {
    load_failure_ = failure("Engine-Skript ohne Maniquvo und ManiquvoTool: " + files.script.string());
    return;
  }

  host_ = jsc_value_new_object(cx, nullptr, nullptr);
  set_function(host_, "print",
               jsc_value_new_function_variadic(cx, "print", G_CALLBACK(on_print), replies, nullptr, G_TYPE_NONE));
  set_function(host_, "answer",
               jsc_value_new_function(cx, "answer", G_CALLBACK(on_answer), replies, nullptr, G_TYPE_NONE, 1,
                                      G_TYPE_STRING));
  set_function(host_, "fail",
               jsc_value_new_function(cx, "fail", G_CALLBACK(on_fail), replies, nullptr, G_TYPE_NONE, 2, G_TYPE_INT,
                                      G_TYPE_STRING));
  set_function(host_, "encodeBase64",
               jsc_value_new_function(cx, "encodeBase64", G_CALLBACK(on_encode_base64), nullptr, nullptr,
                                      G_TYPE_STRING, 1, JSC_TYPE_VALUE));

  GMappedFile* wasm_map = wasm.release();
  wasm_ = jsc_value_new_array_buffer(cx, bytes_of(wasm_map), g_mapped_file_get_length(wasm_map), unref_mapped_file,
                                     wasm_map);
  kept_ = resident ? jsc_value_new_object(cx, nullptr, nullptr) : jsc_value_new_undefined(cx);
  if (resident) {
    JSCValue* compiled = jsc_value_object_invoke_method(tool_, "compileEngineWasm", JSC_TYPE_VALUE, wasm_, G_TYPE_NONE);
    if (take_exception(cx) || !compiled) {
      // Left as bytes: every request then compiles them itself and reports what goes wrong.
      if (compiled) g_object_unref(compiled);
    } else {
      g_object_unref(wasm_);
      wasm_ = compiled;
    }
  }
}

ScriptHost::~ScriptHost() {
  for (JSCValue* value : {kept_, wasm_, host_, tool_, factory_}) {
    if (value) g_object_unref(value);
  }
  if (context_) g_object_unref(context_);
}

ToolOutcome ScriptHost::run(std::string_view op, std::string_view payload) {
  if (load_failure_) return *load_failure_;
  *replies_ = Replies{};
  JSCContext* cx = context_;
  const std::string op_text(op);
  GBytes* payload_bytes = g_bytes_new(payload.data(), payload.size());
  Owned<JSCValue> payload_value(jsc_value_new_string_from_bytes(cx, payload_bytes));
  g_bytes_unref(payload_bytes);

  Owned<JSCValue> promise(jsc_value_object_invoke_method(tool_, "runTool", JSC_TYPE_VALUE, factory_, JSC_TYPE_VALUE,
                                                         wasm_, G_TYPE_STRING, op_text.c_str(), JSC_TYPE_VALUE,
                                                         payload_value.get(), JSC_TYPE_VALUE, host_, JSC_TYPE_VALUE, kept_,
                                                         G_TYPE_NONE));
  if (auto error = take_exception(cx)) return failure("Engine-Fehler: " + *error);
  ToolOutcome outcome = replies_->outcome ? std::move(*replies_->outcome) : failure("Engine hat nicht geantwortet");
  outcome.report = std::move(replies_->report);
  return outcome;
}

ToolOutcome run_one_request(const EngineFiles& files, std::string_view op, std::string_view payload) {
  choose_tiers(Tiers::one_request);
  // Never destroyed: see the top of this file.
  auto* host = new ScriptHost(files, false);
  return host->run(op, payload);
}

}  // namespace quvo::maniquvo_cli
