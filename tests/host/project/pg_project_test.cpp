// Projects on PostgreSQL through the project application: the project
// file, the schema of the project's own, refusals and failures. Against
// the test server (see pg_test_support.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "errors/vl_error.h"
#include "host/project/pg_projects.h"
#include "host/project/project_application.h"
#include "host/text/resource.h"
#include "support/db_test_support.h"
#include "support/error_text.h"
#include "support/pg_test_support.h"

namespace vl {
namespace {

using vl::testing::ErrorOf;
using vl::testing::ExpectSays;

namespace fs = std::filesystem;
using dbtest::OtherConnection;
using dbtest::TempDir;
using pgtest::Observer;
using pgtest::ScratchSchema;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PgProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VL_NEED_PG_SERVER();
    schema_ = std::make_unique<ScratchSchema>(conninfo_, "proj");
    Define(def_, "Alpha", schema_->name());
    app_ = std::make_unique<SqlProjectApplication>([this] { return &def_; });
  }
  void TearDown() override {
    if (app_) app_->Shutdown();
    schema_.reset();
  }
  void Define(NewProjectDefinition& def, const std::string& name, const std::string& schema) {
    def.SetProjectName(name);
    def.SetProjectDescription("On the server");
    def.SetProjectFolder(dir_.File(name));
    def.SetDBType(kPostgreSQLDisplayName);
    def.GetConnection().conninfo = conninfo_;
    def.GetConnection().schema = schema;
    def.PrepareNewProject();
  }
  std::shared_ptr<Project> Create(SqlProjectApplication& app, const std::string& name) {
    return app.OpenProjectAs(kAppName, dir_.File(name) + "/" + name, name, "admin", "", true, true,
                             "");
  }
  std::string Vlp(const std::string& name = "Alpha") const {
    return dir_.File(name) + "/" + name + ".vlp";
  }
  Observer Look() { return Observer(conninfo_, schema_->name()); }

  std::string conninfo_;
  TempDir dir_;
  std::unique_ptr<ScratchSchema> schema_;
  NewProjectDefinition def_;
  std::unique_ptr<SqlProjectApplication> app_;
};

TEST_F(PgProjectTest, CreatesAProjectInItsSchemaThatReadsBackAfterReopening) {
  auto p = Create(*app_, "Alpha");
  const std::string guid = p->GetProjectGUID();
  EXPECT_EQ(DataServicesOf(*p)->GetNextKey("VlKeys", "KeyClass", "Document", "LastKey"), 1);
  p->CloseProject();

  // The project file names the server and the schema, never a password.
  const std::string text = ReadText(Vlp());
  ExpectSays(text, {"DatabaseType=PostgreSQL", "Schema=" + schema_->name()});
  EXPECT_TRUE(text.find("File=") == std::string::npos && text.find("assword=") == std::string::npos)
      << text;
  const ProjectFileInfo info = ReadProjectFile(Vlp());
  // The server as the project was made on it, also where the settings
  // left a field to libpq's defaults: the file opens the same project
  // whatever the environment says later.
  EXPECT_FALSE(info.host.empty() || info.port.empty() || info.database.empty() ||
               info.user.empty());
  EXPECT_EQ(DescribeServer(PgLocationOf(info)),
            DescribeServer(pgtest::TestLocation(conninfo_, "")));

  // Everything lies in the project's own schema.
  EXPECT_EQ(Look().Scalar("SELECT VLGUID FROM vlProjects"), guid);

  SqlProjectApplication other([] { return nullptr; });
  auto again = other.OpenProject(Vlp());
  EXPECT_EQ(DataServicesOf(*again)->GetNextKey("VlKeys", "KeyClass", "Document", "LastKey"), 2);
  // Two projects opened on one schema share one connection.
  auto twice = other.OpenProject(Vlp());
  EXPECT_EQ(DataServicesOf(*twice), DataServicesOf(*again));
}

TEST_F(PgProjectTest, ACreationThatFailsLeavesNothingOnTheServer) {
  app_->SetStatementLog([](const std::string&, const std::string& s) {
    if (s.find("CREATE TABLE vlUsers") != std::string::npos)
      throw VlError(err::kDatabase, "VlDataServices", "disk full");
  });
  const std::string d = ErrorOf([&] { Create(*app_, "Alpha"); });
  ExpectSays(d, {"disk full", schema_->name(), "nothing of it was kept"});
  EXPECT_FALSE(fs::exists(Vlp()));
  // Not even the schema, which the same transaction made.
  EXPECT_EQ(
      Look().Scalar("SELECT count(*) FROM pg_namespace WHERE nspname = '" + schema_->name() + "'"),
      "0");
}

TEST_F(PgProjectTest, AProjectWhoseServerOrSchemaIsGoneIsNamed) {
  Create(*app_, "Alpha")->CloseProject();
  app_->Shutdown();
  schema_->Drop();
  SqlProjectApplication app([] { return nullptr; });
  std::string d = ErrorOf([&] { app.OpenProject(Vlp()); });
  ExpectSays(d, {Vlp(), "holds no project"});

  ProjectFileInfo info = ReadProjectFile(Vlp());
  info.host = "127.0.0.1";
  info.port = "1";
  WriteProjectFile(Vlp(), info);
  d = ErrorOf([&] { app.OpenProject(Vlp()); });
  ExpectSays(d, {Vlp(), "PostgreSQL server 127.0.0.1:1"});
}

TEST_F(PgProjectTest, ASchemaNameIsTakenAsWrittenOrMadeFromTheProjectName) {
  ScratchSchema odd(conninfo_, "Mixed \"Case\" and blanks");
  const std::string name = "Vl Test " + std::to_string(std::random_device{}() % 100000000);
  const std::pair<std::string, std::string> cases[] = {{"Delta", odd.name()}, {name, ""}};
  for (const auto& [project, schema] : cases) {
    NewProjectDefinition def;
    Define(def, project, schema);
    SqlProjectApplication app([&] { return &def; });
    Create(app, project)->CloseProject();
    const std::string used = ReadProjectFile(Vlp(project)).schema;
    EXPECT_EQ(used, schema.empty() ? SchemaNameFor(project) : schema);
    EXPECT_EQ(app.OpenProject(Vlp(project))->GetProjectName(), project);
    app.Shutdown();
    if (schema.empty()) Observer(conninfo_).Exec("DROP SCHEMA \"" + used + "\" CASCADE");
  }
  // The lower-case spelling is another schema, without a project.
  EXPECT_EQ(Look().Scalar("SELECT count(*) FROM pg_namespace WHERE nspname = lower('" + odd.name() +
                          "')"),
            "0");
}

// The project's schema is made under another name and renamed once
// complete: every other session sees it as soon as it is renamed.
TEST_F(PgProjectTest, ARenamedSchemaIsSeenByOtherSessionsAtOnce) {
  ScratchSchema staging(conninfo_, "staging");
  auto ds = PgDataServices::Connect(staging.location());
  ds->ExecuteDDL("CREATE SCHEMA " + staging.name());
  ds->ExecuteDDL("CREATE TABLE " + staging.name() + ".T (A INTEGER)");
  RenamePgSchema(*ds, staging.name(), schema_->name());
  EXPECT_EQ(Observer(conninfo_).Scalar("SELECT count(*) FROM pg_tables WHERE schemaname = '" +
                                       schema_->name() + "'"),
            "1");
}

// Settings that need no server.
TEST(PgLocationTest, ConnectionStringsGiveTheFieldsAndKeepNoPassword) {
  auto fields = [](const PgLocation& l) {
    return l.host + "|" + l.port + "|" + l.database + "|" + l.user + "|" + l.options + "|" +
           l.schema;
  };
  PgLocation a = PgLocationFromConnInfo(
      "host=db.example port=6543 dbname=projects user=alice sslmode=require "
      "application_name='a b'");
  EXPECT_EQ(fields(a), "db.example|6543|projects|alice|application_name='a b' sslmode='require'|");
  EXPECT_EQ(fields(PgLocationFromConnInfo("postgresql://bob@db2:5433/reqs?connect_timeout=3")),
            "db2|5433|reqs|bob|connect_timeout='3'|");
  for (const char* bad : {"host=x password=secret", "postgresql://bob:secret@db2/reqs",
                          "host='unclosed", "colour=blue"})
    EXPECT_THROW(PgLocationFromConnInfo(bad), VlError) << bad;
  // Fields of a definition are written over its connection string.
  ConnectionSettings c;
  c.conninfo = "host=a port=1 dbname=d";
  c.port = "2";
  c.user = "u";
  EXPECT_EQ(fields(PgLocationOfDefinition(c, "Brewmate Controller 2.0")),
            "a|2|d|u||brewmate_controller_2_0");
  c.schema = "pg_mine";
  EXPECT_THROW(PgLocationOfDefinition(c, "x"), VlError);
  // The project file keeps the further keywords.
  TempDir dir;
  ProjectFileInfo info;
  info.name = "A";
  info.guid = "{G}";
  RecordPgLocation(a, info);
  info.schema = "Mixed Case";
  WriteProjectFile(dir.File("A.vlp"), info);
  a.schema = "Mixed Case";
  EXPECT_EQ(fields(PgLocationOf(ReadProjectFile(dir.File("A.vlp")))), fields(a));
}

TEST(PgLocationTest, SchemaNamesFromProjectNamesAndTheirRules) {
  EXPECT_EQ(SchemaNameFor("Alpha"), "alpha");
  EXPECT_EQ(SchemaNameFor("  Two  Words--here "), "two_words_here");
  EXPECT_EQ(SchemaNameFor("2024 Plan"), "p_2024_plan");
  EXPECT_EQ(SchemaNameFor("\xC3\x89t\xC3\xA9"), "t");
  EXPECT_EQ(SchemaNameFor("!!!"), "project");
  EXPECT_EQ(SchemaNameFor("PG_Stuff"), "vl_pg_stuff");
  EXPECT_EQ(SchemaNameFor(std::string(100, 'x')).size(), 63u);
  for (const char* ok : {"alpha", "Mixed Case", "a\"quote", "x"})
    EXPECT_NO_THROW(CheckSchemaName(ok)) << ok;
  for (const std::string& bad : {std::string(), std::string(64, 'x'), std::string("pg_catalog"),
                                 std::string("a\nb"), std::string(" lead"), std::string("tail ")})
    EXPECT_THROW(CheckSchemaName(bad), VlError) << bad;
}

}  // namespace
}  // namespace vl
