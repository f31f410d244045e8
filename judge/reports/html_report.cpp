/*
 * Builds the class report as one HTML page that holds its own style, data and script. The C++ side
 * writes no table itself: page_data turns the class and its records into JSON, class_page embeds
 * that beside the script, and the script reads it in the browser and draws every section. The two
 * sides are tied by the JSON's key names and by positions in its arrays, so a change to either in
 * page_data needs the same change in page_script. Any data text passes through json_string first
 * and then through the escaping at the end of page_data.
 */
#include "reports/html_report.h"

#include "reports/json_report.h"
#include "reports/text_report.h"

namespace {

// The result goes into the JSON without quotes, so it has to read as a JSON number. A single token
// that is none makes JSON.parse reject all of the data, and the page then stays empty below its
// heading.
std::string number(double v) { return points_text(v); }

// The page's data, as JSON that may stand inside a script element.
std::string page_data(const class_info_t& info, const std::vector<student_record_t>& records) {
  // No quotes are written around a json_string value here or below, as that call supplies them;
  // numbers go in bare.
  std::string d = "{\"settings\": " + json_string(info.settings);
  d += ",\n\"verdicts\": [";
  // The comma is left out where v equals the first verdict, which works as long as class_verdicts
  // names no verdict twice. The script makes one column of the class table for each name, in this
  // order.
  for (verdict_t v : class_verdicts)
    d += std::string(v != class_verdicts[0] ? ", " : "") + json_string(verdict_name(v));
  d += "],\n\"groups\": [";
  // Groups without points are written too: the script lists them under "Groups failed" but leaves
  // them out of "Groups by student", which keeps those with points above 0. No groups at all gives
  // an empty array, which the script accepts.
  for (size_t i = 0; i < info.groups.size(); ++i)
    d += std::string(i ? ", " : "") + "{\"name\": " + json_string(info.groups[i].name) +
         ", \"title\": " + json_string(info.groups[i].title) +
         ", \"points\": " + number(info.groups[i].points) + "}";
  d += "],\n\"students\": [";
  // The order of the records is the order of the sections "Groups by student" and "Students"; the
  // script sorts only the rows of the class table. Each record starts on a line of its own, and no
  // records leave just a line break between the brackets, still valid JSON.
  for (size_t i = 0; i < records.size(); ++i) {
    const student_record_t& r = records[i];
    // The script compares status with the words "graded" and "incomplete": under any other status
    // each group with points is marked as failed, and the status itself picks the row's colour.
    // The name becomes part of an element id that the class table links to, so two records of one
    // name would share a link. A graded student without failures is "ok" only if agreed equals
    // instances and skipped is 0: with 50 instances, 48 agreed and 2 skipped, the row is coloured
    // as a time limit.
    d += std::string(i ? ",\n" : "\n") + "{\"student\": " + json_string(r.student) +
         ", \"status\": " + json_string(r.status) + ", \"score\": " + number(r.score) +
         ", \"max_score\": " + number(r.max_score) +
         ", \"instances\": " + std::to_string(r.instances) +
         ", \"agreed\": " + std::to_string(r.agreed) +
         ", \"skipped\": " + std::to_string(r.skipped) + ", \"counts\": [";
    // The record's counts are indexed by the verdict's enum value, but the array written here
    // follows class_verdicts. The script pairs entry i with name i of "verdicts", so both loops
    // have to go over the same list. A count under a verdict that class_verdicts leaves out is not
    // written.
    for (verdict_t v : class_verdicts)
      d += std::string(v != class_verdicts[0] ? ", " : "") +
           std::to_string(r.counts[static_cast<size_t>(v)]);
    // An empty diagnosis or message is written as an empty string, which the script tests for to
    // leave out that part of the student's section. A nondeterministic count above 0 puts the
    // "flaky" badge beside the status.
    d += "], \"first_failed_group\": " + json_string(r.first_failed_group) +
         ", \"diagnosis\": " + json_string(r.diagnosis) +
         ", \"message\": " + json_string(r.message) + ", \"seconds\": " + number(r.seconds) +
         ", \"nondeterministic\": " + std::to_string(r.nondeterministic) + ", \"failed_groups\": [";
    // The script looks these up by exact name among the "groups" above. A name missing there still
    // shows in the student's own row and section, but no group's tally counts it.
    for (size_t g = 0; g < r.failed_groups.size(); ++g)
      d += std::string(g ? ", " : "") + json_string(r.failed_groups[g]);
    d += "], \"faults\": [";
    // Students whose lists hold the same fault text are shown together, so the wording has to
    // match byte for byte between records. Each fault should stand once in a record: a repeat
    // would enter the same student twice and pass for two students alike.
    for (size_t f = 0; f < r.faults.size(); ++f)
      d += std::string(f ? ", " : "") + json_string(r.faults[f]);
    d += "], \"failures\": [";
    // The first failure counts for more than the rest: the first word of its verdict colours the
    // student's row, and its verdict, input and actual outcome together form the key by which
    // students failing alike are found. The others appear only in the student's own section.
    for (size_t k = 0; k < r.failures.size(); ++k) {
      const record_failure_t& f = r.failures[k];
      // Expected and actual are arrays of three in the order output, error, end, which the script
      // labels stdout, stderr and exit by position. It shows the first two with control characters
      // made visible and a missing final newline marked, and the third as it is.
      d += std::string(k ? ", " : "") + "{\"verdict\": " + json_string(f.verdict) +
           ", \"label\": " + json_string(f.label) + ", \"input\": " + json_string(f.input) +
           ", \"expected\": [" + json_string(f.expected_out) + ", " + json_string(f.expected_err) +
           ", " + json_string(f.expected_end) + "], \"actual\": [" + json_string(f.actual_out) +
           ", " + json_string(f.actual_err) + ", " + json_string(f.actual_end) +
           "], \"diagnosis\": " + json_string(f.diagnosis) +
           ", \"replay\": " + json_string(f.replay) + "}";
    }
    d += "]}";
  }
  d += "\n]}";
  // Nothing of the data may end the script element or start a comment in
  // it ("</script", "<!--"): these characters stand only inside strings,
  // where JSON may write them as escapes.
  std::string safe;
  for (char c : d)
    safe += c == '<' ? "\\u003c" : c == '>' ? "\\u003e" : c == '&' ? "\\u0026" : std::string(1, c);
  return safe;
}

// The page fits a window of 1280 pixels: long texts wrap anywhere, and a
// table wider than the window scrolls in a box of its own. Every mark is
// styled ASCII text, which every font shows.
const char* const page_style = R"(
body { font: 14px/1.4 sans-serif; margin: 1em; color: #222; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.6em; }
.wide { max-width: 100%; overflow-x: auto; }
table { border-collapse: collapse; margin: .5em 0; }
th, td { border: 1px solid #ccc; padding: .2em .4em; text-align: left; vertical-align: top; }
td.text { min-width: 8em; overflow-wrap: anywhere; }
th.sortable { cursor: pointer; background: #f2f2f2; user-select: none; }
th.sorted-up::after, th.sorted-down::after { content: ""; display: inline-block; margin-left: .35em;
  border: .3em solid transparent; vertical-align: middle; }
th.sorted-up::after { border-bottom-color: #444; margin-bottom: .3em; }
th.sorted-down::after { border-top-color: #444; margin-top: .3em; }
th.group { writing-mode: vertical-rl; transform: rotate(180deg); white-space: nowrap; padding: .5em .2em; }
td.number { text-align: right; white-space: nowrap; }
tr.v-ok { background: #e3f6e3; } tr.v-crash { background: #f8d4d4; }
tr.v-time-limit, tr.v-output-limit, tr.v-memory-limit { background: #fde6c8; }
tr.v-wrong-status, tr.v-wrong-output, tr.v-wrong-error { background: #fbf4c6; }
tr.v-build-error, tr.v-not-runnable { background: #e4e4e4; }
tr.v-incomplete { background: repeating-linear-gradient(45deg, #fde6c8, #fde6c8 6px, #fff 6px, #fff 12px); }
.mark { color: #b00; font-weight: bold; }
.badge { color: #fff; background: #b00; font: bold 10px/1.3 sans-serif; border-radius: 3px;
  padding: 0 .35em; margin-left: .25em; vertical-align: middle; white-space: nowrap; }
td.pass { background: #e3f6e3; text-align: center; } td.fail { background: #f8d4d4; text-align: center; font-weight: bold; }
.bar { background: #7a9cc6; height: 1em; display: inline-block; vertical-align: middle; }
pre { background: #f7f7f7; border: 1px solid #ddd; padding: .4em; margin: .2em 0; white-space: pre-wrap; overflow-wrap: anywhere; }
code { background: #f2f2f2; overflow-wrap: anywhere; }
details { margin: .4em 0; } summary { cursor: pointer; }
.muted { color: #666; }
)";

// Runs once, as the page loads. Texts of the data enter the page as text nodes or attribute
// values, so a program's output that looks like HTML is shown as written. The histogram has eleven
// bins: 45 of 60 points gives floor(7.5) = 7, the row "70-79 %", and full marks land in bin 10; a
// maximum of 0 counts in bin 0. "?sort=-score" in the address opens the table by falling score,
// ties by name. A closing parenthesis followed by a double quote would end this C++ string, and
// "</script" would end the element.
const char* const page_script = R"(
(function () {
  var data = JSON.parse(document.getElementById('class-data').textContent);
  function el(tag, attrs, children) {
    var e = document.createElement(tag);
    for (var k in attrs || {}) e.setAttribute(k, attrs[k]);
    (children || []).forEach(function (c) {
      e.appendChild(typeof c === 'string' ? document.createTextNode(c) : c);
    });
    return e;
  }
  // A program's text with what cannot be seen made visible: control
  // characters as escapes, a missing final newline marked.
  function shown(cls, text) {
    var pre = el('pre', cls ? {'class': cls} : {});
    var plain = '';
    function flush() { if (plain) { pre.appendChild(document.createTextNode(plain)); plain = ''; } }
    for (var i = 0; i < text.length; i++) {
      var c = text.charCodeAt(i);
      if (c === 10 || c >= 32 && c !== 127) { plain += text.charAt(i); continue; }
      flush();
      var name = c === 13 ? '\\r' : c === 9 ? '\\t' : '\\x' + (c < 16 ? '0' : '') + c.toString(16);
      pre.appendChild(el('span', {'class': 'mark'}, [name]));
      if (c === 9) pre.appendChild(document.createTextNode('\t'));
    }
    flush();
    if (text.length && text.charAt(text.length - 1) !== '\n')
      pre.appendChild(el('span', {'class': 'badge', title: 'no newline at the end'}, ['no newline']));
    return pre;
  }
  function main_verdict(s) {
    if (s.status === 'incomplete') return s.status;
    if (s.status !== 'graded') return s.status;
    if (s.failures.length) return s.failures[0].verdict.split(' ')[0];
    return s.agreed === s.instances && s.skipped === 0 ? 'ok' : 'time-limit';
  }
  var columns = [
    {key: 'student', title: 'student', get: function (s) { return s.student; }},
    {key: 'status', title: 'status', get: function (s) { return s.status; }},
    {key: 'score', title: 'score', num: true, get: function (s) { return s.score; }},
    {key: 'max_score', title: 'of', num: true, get: function (s) { return s.max_score; }},
    {key: 'instances', title: 'instances', num: true, get: function (s) { return s.instances; }},
    {key: 'agreed', title: 'agreed', num: true, get: function (s) { return s.agreed; }},
    {key: 'skipped', title: 'not run', num: true, get: function (s) { return s.skipped; }}
  ];
  data.verdicts.forEach(function (v, i) {
    columns.push({key: v, title: v, num: true, get: function (s) { return s.counts[i]; }});
  });
  columns.push({key: 'first_failed_group', title: 'first failed group', get: function (s) { return s.first_failed_group; }});
  columns.push({key: 'failed_groups', title: 'failed groups', text: true, get: function (s) { return s.failed_groups.join(' '); }});
  columns.push({key: 'diagnosis', title: 'diagnosis', text: true, get: function (s) { return s.diagnosis; }});
  columns.push({key: 'seconds', title: 'seconds', num: true, get: function (s) { return s.seconds; }});
  columns.push({key: 'nondeterministic', title: 'nondeterministic', num: true, get: function (s) { return s.nondeterministic; }});

  var root = document.getElementById('page');
  root.appendChild(el('p', {}, [data.students.length + (data.students.length === 1 ? ' student' : ' students') +
      '; ' + data.settings + ' (the seed is in class.txt)']));

  // The class table.
  root.appendChild(el('h2', {}, ['The class']));
  var table = el('table', {id: 'class'});
  var head = el('tr');
  columns.forEach(function (c) {
    var th = el('th', {'class': 'sortable', 'data-key': c.key}, [c.title]);
    th.addEventListener('click', function () { sort_by(c.key, th.classList.contains('sorted-up')); });
    head.appendChild(th);
  });
  table.appendChild(el('thead', {}, [head]));
  var body = el('tbody');
  table.appendChild(body);
  root.appendChild(el('div', {'class': 'wide'}, [table]));
  var rows = data.students.map(function (s) {
    var tr = el('tr', {'class': 'v-' + main_verdict(s), 'data-student': s.student});
    columns.forEach(function (c) {
      var v = c.get(s);
      var td = el('td', c.num ? {'class': 'number'} : c.text ? {'class': 'text'} : {});
      if (c.key === 'student') td.appendChild(el('a', {href: '#student-' + s.student}, [s.student]));
      else td.appendChild(document.createTextNode(c.key === 'seconds' ? v.toFixed(1) : String(v)));
      if (c.key === 'status' && s.status === 'incomplete')
        td.appendChild(el('span', {'class': 'badge', title: 'the cap ended its runs'}, ['cap']));
      if (c.key === 'status' && s.nondeterministic > 0)
        td.appendChild(el('span', {'class': 'badge nondeterministic',
            title: 'nondeterministic: two runs of one input gave different outcomes'}, ['flaky']));
      tr.appendChild(td);
    });
    return {student: s, tr: tr};
  });
  function sort_by(key, descending) {
    var c = columns.filter(function (x) { return x.key === key; })[0];
    if (!c) return;
    rows.sort(function (a, b) {
      var x = c.get(a.student), y = c.get(b.student);
      var o = c.num ? x - y : String(x).localeCompare(String(y));
      if (descending) o = -o;
      return o !== 0 ? o : a.student.student.localeCompare(b.student.student);
    });
    body.innerHTML = '';
    rows.forEach(function (r) { body.appendChild(r.tr); });
    head.querySelectorAll('th').forEach(function (th) {
      th.classList.remove('sorted-up', 'sorted-down');
      if (th.getAttribute('data-key') === key) th.classList.add(descending ? 'sorted-down' : 'sorted-up');
    });
  }
  var asked = new URLSearchParams(location.search).get('sort') || 'student';
  sort_by(asked.replace(/^-/, ''), asked.charAt(0) === '-');

  // How the scores spread: ten bins of the maximum.
  root.appendChild(el('h2', {}, ['Scores']));
  var bins = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0];
  data.students.forEach(function (s) {
    bins[s.max_score > 0 ? Math.floor(10 * s.score / s.max_score) : 0]++;
  });
  var most = Math.max.apply(null, bins) || 1;
  var histogram = el('table', {id: 'histogram'});
  bins.forEach(function (n, i) {
    histogram.appendChild(el('tr', {}, [el('td', {}, [i === 10 ? '100 %' : (10 * i) + '-' + (10 * i + 9) + ' %']),
        el('td', {'class': 'number'}, [String(n)]),
        el('td', {}, [el('span', {'class': 'bar', style: 'width:' + (12 * n / most) + 'em'})])]));
  });
  root.appendChild(histogram);

  // The groups by how many students failed them.
  root.appendChild(el('h2', {}, ['Groups failed']));
  var groups = el('table', {id: 'groups'});
  groups.appendChild(el('tr', {}, [el('th', {}, ['group']), el('th', {}, ['points']),
      el('th', {}, ['failed by']), el('th', {}, ['students'])]));
  data.groups.map(function (g) {
    var who = data.students.filter(function (s) { return s.failed_groups.indexOf(g.name) >= 0; })
        .map(function (s) { return s.student; });
    return {g: g, who: who};
  }).sort(function (a, b) { return b.who.length - a.who.length; }).forEach(function (x) {
    groups.appendChild(el('tr', {'data-group': x.g.name}, [el('td', {}, [x.g.name + ': ' + x.g.title]),
        el('td', {'class': 'number'}, [String(x.g.points)]),
        el('td', {'class': 'number'}, [String(x.who.length)]), el('td', {'class': 'text'}, [x.who.join(', ')])]));
  });
  root.appendChild(el('div', {'class': 'wide'}, [groups]));

  // Each student's groups.
  root.appendChild(el('h2', {}, ['Groups by student']));
  var scored = data.groups.filter(function (g) { return g.points > 0; });
  var by_student = el('table', {id: 'student-groups'});
  by_student.appendChild(el('tr', {}, [el('th', {}, ['student'])].concat(scored.map(function (g) {
    return el('th', {'class': 'group', title: g.title}, [g.name]);
  }))));
  data.students.forEach(function (s) {
    var graded = s.status === 'graded' || s.status === 'incomplete';
    by_student.appendChild(el('tr', {'data-groups-of': s.student}, [el('td', {}, [s.student])].concat(scored.map(function (g) {
      var failed = !graded || s.failed_groups.indexOf(g.name) >= 0;
      return el('td', {'class': failed ? 'fail' : 'pass'}, [failed ? 'X' : 'ok']);
    }))));
  });
  root.appendChild(el('div', {'class': 'wide'}, [by_student]));

  // Students who fail alike: by each fault of the catalogue behind their
  // failures, and by the shrunk instance together with what they wrote.
  function alike(id, title, keys_of) {
    var by = {}, order = [];
    data.students.forEach(function (s) {
      keys_of(s).forEach(function (k) {
        if (!by[k]) { by[k] = []; order.push(k); }
        by[k].push(s.student);
      });
    });
    var shared = order.filter(function (k) { return by[k].length > 1; })
        .sort(function (a, b) { return by[b].length - by[a].length; });
    root.appendChild(el('h2', {}, [title]));
    var list = el('div', {id: id});
    if (!shared.length) list.appendChild(el('p', {'class': 'muted'}, ['none']));
    shared.forEach(function (k) {
      list.appendChild(el('div', {'class': 'alike'}, [el('p', {}, [by[k].length + ' students: ' + by[k].join(', ')]),
          el('pre', {}, [k])]));
    });
    root.appendChild(list);
  }
  alike('same-fault', 'Students with the same fault', function (s) { return s.faults; });
  alike('same-instance', 'Students failing on the same shrunk instance alike', function (s) {
    if (!s.failures.length) return [];
    var f = s.failures[0];
    return [f.verdict + ' on\n' + f.input + '\nwriting\n' + f.actual.join('\n')];
  });

  // Each student.
  root.appendChild(el('h2', {}, ['Students']));
  var all = el('div', {id: 'students'});
  data.students.forEach(function (s) {
    var d = el('details', {id: 'student-' + s.student},
        [el('summary', {}, [s.student + ': ' + s.status + ', ' + s.score + ' of ' + s.max_score +
            (s.diagnosis ? ' - ' + s.diagnosis : '')])]);
    if (s.message) d.appendChild(shown('message', s.message));
    if (s.failed_groups.length) d.appendChild(el('p', {}, ['groups failed: ' + s.failed_groups.join(', ')]));
    s.failures.forEach(function (f) {
      var t = el('table', {'class': 'outcome'}, [el('tr', {}, [el('th', {}, ['']), el('th', {}, ['expected']),
          el('th', {}, ['actual'])])]);
      ['stdout', 'stderr', 'exit'].forEach(function (name, i) {
        t.appendChild(el('tr', {}, [el('th', {}, [name]),
            el('td', {}, [i < 2 ? shown('', f.expected[i]) : el('pre', {}, [f.expected[i]])]),
            el('td', {}, [i < 2 ? shown('', f.actual[i]) : el('pre', {}, [f.actual[i]])])]));
      });
      d.appendChild(el('div', {'class': 'failure'}, [el('h3', {}, [f.verdict + ': first on ' + f.label]),
          el('p', {}, ['instance:']), shown('instance', f.input), el('div', {'class': 'wide'}, [t]),
          el('p', {'class': 'diagnosis'}, ['diagnosis: ' + (f.diagnosis || 'none found')]),
          el('p', {}, ['replay: ', el('code', {'class': 'replay'}, [f.replay])])]));
    });
    all.appendChild(d);
  });
  root.appendChild(all);
})();
)";

}  // namespace

// Of info only the settings and groups reach the page. Its list of students is not consulted, so a
// student without a record does not appear, and the seed is left to class.txt.
std::string class_page(const class_info_t& info, const std::vector<student_record_t>& records) {
  // The charset stands ahead of all data because browsers look for it only near the start of a
  // page; names and program texts further down depend on it.
  std::string p = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  // The style goes in unescaped and so must not contain "</style". The conversion to std::string
  // is needed, as two plain character pointers cannot be added.
  p += "<title>tamrilo8-hw12k-judge: class report</title>\n<style>" + std::string(page_style) +
       "</style>\n";
  // The script finds this div by its id and appends every section to it, so the id has to stay the
  // same in both places.
  p += "</head>\n<body>\n<h1>Class report</h1>\n<div id=\"page\"></div>\n";
  p += "<noscript>This page needs JavaScript; the same results are in gradebook.csv.</noscript>\n";
  // The type makes this a block of data that the browser does not execute. Character references
  // such as "&lt;" are not decoded inside a script element, which is why page_data escapes in
  // JSON's own way instead.
  p += "<script type=\"application/json\" id=\"class-data\">" + page_data(info, records) +
       "</script>\n";
  // The script has to come after the div and the data: it runs as soon as it is parsed, and
  // looking up an element further down would give null and stop it at its first statement.
  p += "<script>" + std::string(page_script) + "</script>\n</body>\n</html>\n";
  return p;
}
