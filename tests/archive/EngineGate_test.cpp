/*
 * Compiles a small C library from kFakeEngine with cc and points QUOR_SEVENZIP_LIBRARY at it; each
 * row's defines choose the type and version GetModuleProp reports, or leave that export out.
 * Constructing a TSevenZip must then throw EngineLoadError, and its message must name both the
 * library path and the row's reason.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "quor/archive/SevenZipArchive.h"

namespace {

using namespace quor::archive;
using quor::test::TempDir;

// A stand-in for an engine library: exports what the loader looks at and
// answers GetModuleProp as an engine of the given build would.
constexpr const char* kFakeEngine = R"(
#include <stdint.h>
#include <stdlib.h>
typedef struct { uint16_t vt, r1, r2, r3; union { uint32_t ulVal; uint64_t pad; }; } PropVariant;
int32_t CreateObject(const void* clsid, const void* iid, void** out) { (void)clsid; (void)iid; *out = 0; return 0; }
#ifndef NO_MODULE_PROP
int32_t GetModuleProp(uint32_t id, PropVariant* v) { v->vt = 19; v->ulVal = id == 0 ? TYPE : VERSION; return 0; }
#endif
wchar_t* SysAllocStringLen(const wchar_t* s, uint32_t n) { (void)s; (void)n; return 0; }
void SysFreeString(wchar_t* s) { (void)s; }
)";

struct GateCase
{
    const char* name;
    std::vector<std::string> defines;
    const char* expectedText;
    bool loads; // passes the load check, fails only when objects are made
};

class EngineGate : public ::testing::TestWithParam<GateCase>
{
protected:
    // Unset after every row so that later tests load the usual engine.
    void TearDown() override { unsetenv("QUOR_SEVENZIP_LIBRARY"); }
};

TEST_P(EngineGate, RefusesAnEngineItCannotDrive)
{
    const auto& c = GetParam();
    TempDir dir;
    quor::test::writeFile(dir / "fake.c", kFakeEngine);
    std::vector<std::string> cc{
        "cc", "-shared", "-fPIC", "-o", (dir / "7z.so").string(), (dir / "fake.c").string()};
    cc.insert(cc.end(), c.defines.begin(), c.defines.end());
    const auto built = quor::test::runProcess(cc);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string library = (dir / "7z.so").string();
    // The last argument 1 replaces any value an earlier row left.
    setenv("QUOR_SEVENZIP_LIBRARY", library.c_str(), 1);

    // Rows marked loads get past CheckEngine, which shows that check alone does not catch them;
    // construction must still fail.
    if (c.loads) {
        EXPECT_NO_THROW(CheckEngine());
    }
    try {
        TSevenZip z;
        // Reached only when construction did not throw.
        FAIL() << "the engine was accepted";
    } catch (const EngineLoadError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(library), std::string::npos) << message;
        EXPECT_NE(message.find(c.expectedText), std::string::npos) << message;
    }
}

// A row's expected text only has to appear somewhere in the error message.
INSTANTIATE_TEST_SUITE_P(
    Table,
    EngineGate,
    ::testing::Values(
        GateCase{
            "virtualDestructorLayout", {"-DTYPE=1", "-DVERSION=0x100002"}, "version 16.2", false},
        GateCase{"noModuleProp", {"-DNO_MODULE_PROP"}, "older than 23", false},
        GateCase{"noFormatHandler", {"-DTYPE=0", "-DVERSION=0x170001"}, "7z format handler", true}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
