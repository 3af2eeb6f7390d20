/*
 * Builds the SQL for the reading views and for the comments on the schema, and runs what a
 * database still lacks. The words of kindName, statusWord and roleWord are written into the
 * statements, so the database keeps the wording the program had when it ran them. addQueryViews
 * goes through views() first and allComments() second, an order it needs because some comments sit
 * on the views. The first failure ends the work, and undoing what was done before it is left to
 * the caller's transaction.
 */
#include "storage/pg_views.h"

#include "auth/auth_manager.h"
#include "model/certificate.h"
#include "storage/pg_connection.h"

namespace {

// A kind's view: the fields every certificate has, then the kind's own two (or one) under
// their names.
std::string kindView(const char* view, int kind, const char* extra1, const char* extra2) {
    // The column names must agree with comments() and kSharedColumns: one renamed here alone would
    // make the COMMENT on its old name fail.
    std::string sql = std::string("CREATE VIEW brevinor.") + view +
                      " AS SELECT c.cert_no AS number, c.staff_no AS staff_number, c.name,"
                      " c.issue_date AS issued, c.expiry_date AS expires, c.issuer, c.extra1 AS " +
                      extra1;
    // Training certificates pass null, so their view ends at course and shows no extra2.
    if (extra2 != nullptr) sql += std::string(", c.extra2 AS ") + extra2;
    return sql + " FROM brevinor.certificate c WHERE c.kind = " + std::to_string(kind);
}

// The kind names and status words are the program's own (model/certificate.h), each at the edge
// of its band of remaining days. The view is read in the session's time zone, whose current_date
// may be another day than the clerks' machines have near midnight.
std::string statusView() {
    const auto quoted = [](const char* text) { return std::string("'") + text + "'"; };
    // The first branch that fits wins, so the limits must rise. With CURRENT_DATE 2024-03-01, an
    // expiry of 2024-02-29 gives -1 and statusWord(-1); the same day gives 0 and 2024-03-31 gives
    // 30, both statusWord(30); 2024-04-01 gives 31 and statusWord(90); 91 days or more reach the
    // ELSE. The limits stand here as numbers and must change together with statusWord's bands. The
    // lateral subquery names the day count once for both the column and the CASE.
    return "CREATE VIEW brevinor.certificate_status AS"
           " SELECT c.cert_no AS number, c.staff_no AS staff_number, w.name AS crew_name,"
           " CASE c.kind WHEN 1 THEN " +
           quoted(kindName(1)) + " WHEN 2 THEN " + quoted(kindName(2)) + " WHEN 3 THEN " +
           quoted(kindName(3)) +
           " END AS kind_name,"
           " c.expiry_date AS expires, d.remaining_days,"
           " CASE WHEN d.remaining_days < 0 THEN " +
           quoted(statusWord(-1)) + " WHEN d.remaining_days <= 30 THEN " + quoted(statusWord(30)) +
           " WHEN d.remaining_days <= 90 THEN " + quoted(statusWord(90)) + " ELSE " +
           quoted(statusWord(91)) +
           " END AS status"
           " FROM brevinor.certificate c"
           " JOIN brevinor.crew w ON w.staff_no = c.staff_no"
           " CROSS JOIN LATERAL (SELECT c.expiry_date - CURRENT_DATE AS remaining_days) d";
}

struct View {
    const char* name;
    std::string create;
};

// The name given here for the look-up must equal the one inside the statement; otherwise the
// look-up finds nothing and a second run fails on creating a view that exists.
std::vector<View> views() {
    return {
        {"competency_certificate", kindView("competency_certificate", 1, "duty", "ship_type")},
        {"health_certificate", kindView("health_certificate", 2, "clinic", "conclusion")},
        {"training_certificate", kindView("training_certificate", 3, "course", nullptr)},
        {"certificate_status", statusView()},
    };
}

// One comment: on a table or view when column is null, else on its column.
struct Comment {
    const char* relation;
    const char* column;
    std::string text;
};

// An entry must name something that exists once the views are made: an unknown relation makes
// everyCommentThere fail, an unknown column the COMMENT statement.
std::vector<Comment> comments() {
    const std::string kinds =
        std::string("证书类别：1 ") + kindName(1) + "，2 " + kindName(2) + "，3 " + kindName(3);
    // The ranges in brackets repeat the limits in statusView and must change with them.
    const std::string status = std::string("状态：") + statusWord(-1) + "（剩余天数小于 0）、" +
                               statusWord(30) + "（0-30）、" + statusWord(90) + "（31-90）、" +
                               statusWord(91) + "（90 以上）";
    const std::string role = std::string("角色：1 ") + roleWord(1) + "，其他为" + roleWord(2);
    return {
        {"schema_version", nullptr, "本程序的表的版本，只有一行"},
        {"schema_version", "only_row", "恒为 true，使表只有一行"},
        {"schema_version", "version", "表的版本号"},

        {"crew", nullptr, "船员档案，每名船员一行"},
        {"crew", "staff_no", "工号"},
        {"crew", "list_position", "船员列表中的顺序"},
        {"crew", "name", "姓名"},
        {"crew", "gender", "性别"},
        {"crew", "birth_date", "出生日期"},
        {"crew", "rank", "职务"},
        {"crew", "phone", "联系电话"},

        {"certificate", nullptr,
         "证书，每本一行，随所属船员一并删除；extra1、extra2 的含义由 kind 决定，"
         "按类别查询请用视图 competency_certificate、health_certificate、"
         "training_certificate"},
        {"certificate", "cert_no", "证书编号"},
        {"certificate", "staff_no", "持证船员的工号"},
        {"certificate", "list_position", "该船员的证书中的顺序"},
        {"certificate", "kind", kinds},
        {"certificate", "name", "证书名称"},
        {"certificate", "issue_date", "发证日期"},
        {"certificate", "expiry_date", "到期日期"},
        {"certificate", "issuer", "签发机关"},
        {"certificate", "extra1",
         std::string(kindName(1)) + "：职务；" + kindName(2) + "：体检机构；" + kindName(3) +
             "：培训项目"},
        {"certificate", "extra2",
         std::string(kindName(1)) + "：适用船型；" + kindName(2) + "：结论；" + kindName(3) +
             "：空"},

        {"account", nullptr, "账号，每个一行"},
        {"account", "account", "账号"},
        {"account", "list_position", "账号的顺序"},
        {"account", "token", "密码令牌（PBKDF2 的结果，不是密码）"},
        {"account", "role", role},

        {"journal", nullptr, "变更记录：每条被新增、修改或删除的记录一行"},
        {"journal", "id", "编号，按提交的先后"},
        {"journal", "change_id", "同一次变更的各行相同"},
        {"journal", "changed_at", "变更时间（本地时间）"},
        {"journal", "account", "做出变更的账号；在数据库中直接修改时为数据库角色"},
        {"journal", "action", "操作，如 新增船员、修改证书、数据库中删除船员"},
        {"journal", "key", "工号、证书编号或账号"},
        {"journal", "before", "变更前的记录，各字段以制表符分隔；新增时为空"},
        {"journal", "after", "变更后的记录，各字段以制表符分隔；删除时为空"},
        {"journal", "xact", "写入该行的事务"},

        {"competency_certificate", nullptr, kindName(1)},
        {"competency_certificate", "duty", "职务"},
        {"competency_certificate", "ship_type", "适用船型"},
        {"health_certificate", nullptr, kindName(2)},
        {"health_certificate", "clinic", "体检机构"},
        {"health_certificate", "conclusion", "结论"},
        {"training_certificate", nullptr, kindName(3)},
        {"training_certificate", "course", "培训项目"},
        {"certificate_status", nullptr, "每本证书的到期状态，按数据库的 current_date 计算"},
        {"certificate_status", "crew_name", "船员姓名"},
        {"certificate_status", "kind_name", "证书类别"},
        {"certificate_status", "remaining_days", "距到期的天数，已过期为负"},
        {"certificate_status", "status", status},
    };
}

// The columns every certificate view shares with the certificate's own fields.
constexpr const char* kSharedColumns[][2] = {
    {"number", "证书编号"},  {"staff_number", "持证船员的工号"},
    {"name", "证书名称"},    {"issued", "发证日期"},
    {"expires", "到期日期"}, {"issuer", "签发机关"},
};

// certificate_status stays out of this list because it has no name, issued or issuer column for
// allComments to describe.
constexpr const char* kKindViews[] = {"competency_certificate", "health_certificate",
                                      "training_certificate"};

std::vector<Comment> allComments() {
    // The three kind views get six shared columns each, 18 entries, and certificate_status the
    // three it has in common with them.
    std::vector<Comment> all = comments();
    for (const char* view : kKindViews) {
        for (const auto& [column, text] : kSharedColumns) all.push_back({view, column, text});
    }
    all.push_back({"certificate_status", "number", "证书编号"});
    all.push_back({"certificate_status", "staff_number", "持证船员的工号"});
    all.push_back({"certificate_status", "expires", "到期日期"});
    return all;
}

bool isView(const std::string& relation) {
    // PostgreSQL refuses COMMENT ON TABLE for a view, so a new view must be known here before it
    // can have a comment of its own.
    if (relation == "certificate_status") return true;
    for (const char* view : kKindViews) {
        if (relation == view) return true;
    }
    return false;
}

std::string commentStatement(const Comment& comment) {
    std::string target;
    if (comment.column != nullptr) {
        target = std::string("COLUMN brevinor.") + comment.relation + "." + comment.column;
    } else {
        target = (isView(comment.relation) ? "VIEW brevinor." : "TABLE brevinor.") +
                 std::string(comment.relation);
    }
    // The texts are the program's own and hold no quote.
    return "COMMENT ON " + target + " IS '" + comment.text + "'";
}

// Whether every table, view and column that has a comment above has one in the database.
std::string everyCommentThere(const std::vector<Comment>& all) {
    // The whole list becomes one query, with rows such as ('brevinor.crew', NULL),
    // ('brevinor.crew', 'staff_no'). It must not be empty, since VALUES needs at least one row.
    std::string sql = "SELECT NOT EXISTS (SELECT 1 FROM (VALUES ";
    for (size_t i = 0; i < all.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += "('brevinor.";
        sql += all[i].relation;
        sql += "', ";
        if (all[i].column != nullptr) {
            sql += '\'';
            sql += all[i].column;
            sql += '\'';
        } else {
            sql += "NULL";
        }
        sql += ')';
    }
    // The LEFT JOIN keeps entries without a column, whose null matches no attribute. Casting an
    // unknown relation to regclass is an error, hence the views come first. The test is for a
    // comment's presence, not its text, so a reworded one reaches a database only when some
    // comment is missing there.
    return sql +
           ") AS o(relation, col) "
           "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = o.relation::pg_catalog.regclass "
           "AND a.attname = o.col AND NOT a.attisdropped "
           // Column 0 is the table or view itself; a column that is not there has no comment.
           "WHERE pg_catalog.col_description(o.relation::pg_catalog.regclass, "
           "CASE WHEN o.col IS NULL THEN 0 ELSE a.attnum END) IS NULL)";
}

bool run(PgConnection& db, const std::string& sql, std::string& error) {
    const PgResult result = db.run(sql.c_str());
    if (!result.ok()) error = result.message();
    return result.ok();
}

}  // namespace

bool addQueryViews(PgConnection& db, std::vector<std::string>& added, std::string& error) {
    for (const View& view : views()) {
        // to_regclass gives null for an unknown name, where a cast would raise an error and abort
        // the caller's transaction. It looks at the name alone: a view already there keeps its
        // definition.
        const PgResult there = db.run("SELECT pg_catalog.to_regclass($1) IS NOT NULL",
                                      {std::string("brevinor.") + view.name});
        if (!there.ok()) {
            error = there.message();
            return false;
        }
        if (there.value(0, 0) == "t") continue;
        if (!run(db, view.create, error)) return false;
        added.push_back(std::string("视图 brevinor.") + view.name);
    }
    const std::vector<Comment> all = allComments();
    const PgResult there = db.run(everyCommentThere(all).c_str());
    if (!there.ok()) {
        error = there.message();
        return false;
    }
    if (there.value(0, 0) == "t") return true;
    // One missing comment causes all of them to be written again; COMMENT ON replaces the text
    // that is there, including one changed by hand.
    for (const Comment& comment : all) {
        if (!run(db, commentStatement(comment), error)) return false;
    }
    added.push_back("表和列的说明");
    return true;
}
