/* Correct solution: agrees with the reference on every input, byte for byte and status for status.
   Several faulty solutions of the tests are this program with one fault switched on: each of those
   files defines one FAULT_ name and includes this one. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
    int32_t *data; /* rows x cols elements, row-major */
    int cols, rows;
    char name;
} mat_t;

static mat_t *table;
static int table_size, table_alloc;

#ifdef FAULT_ERROR_ON_STDOUT
#define ERROR_STREAM stdout
#else
#define ERROR_STREAM stderr
#endif
#ifdef FAULT_WRONG_STATUS
#define REJECTED 1
#else
#define REJECTED 100
#endif
#ifdef FAULT_MISSING_NEWLINE
#define RESULT_END "]"
#else
#define RESULT_END "]\n"
#endif
#ifdef FAULT_CRASH_ON_SIZE_MISMATCH
static int *volatile nowhere; /* null */
#endif

/* Allocation that ends the program with a report when memory runs out. */
static void *alloc(void *old, size_t bytes, const char *op, int line)
{
    void *p = realloc(old, bytes ? bytes : 1);
    if (!p) {
        fprintf(stderr, "ERROR: malloc fail: %s() line %d in tamrilo8-hw12k-genref\n", op, line);
        exit(-1);
    }
    return p;
}

#ifndef FAULT_REJECTS_BLANK_IN_EXPRESSION
/* Next character after spaces and tabs, and after newlines too when asked. */
static int skip(int newlines)
{
    int c;
    do c = fgetc(stdin);
    while (c == ' ' || c == '\t' || (newlines && c == '\n'));
    return c;
}
#define expression_name() blanks()
#else
/* Next character after spaces and tabs, or, when asked, after newlines only. */
static int skip(int newlines)
{
    int c;
    do c = fgetc(stdin);
    while (newlines ? c == '\n' : (c == ' ' || c == '\t'));
    return c;
}
#define expression_name() fgetc(stdin)
#endif
#define blanks() skip(0)
#define follower() skip(1)

static const mat_t *find(int c)
{
#ifdef FAULT_LAST_DEFINITION_WINS
    for (int i = table_size - 1; i >= 0; i--)
#else
    for (int i = 0; i < table_size; i++)
#endif
        if (table[i].name == c) return &table[i];
    return NULL;
}

static void init(mat_t *m, int rows, int cols, const char *op, int line)
{
    m->rows = rows;
    m->cols = cols;
    m->data = alloc(NULL, (size_t)rows * (size_t)cols * sizeof(int32_t), op, line);
}

static void copy(const mat_t *src, mat_t *m)
{
    init(m, src->rows, src->cols, "matCopy", 163);
    memcpy(m->data, src->data, (size_t)src->rows * (size_t)src->cols * sizeof(int32_t));
}

#ifdef FAULT_SLOW_ABOVE_TWELVE_NUMBERS
static int numbers_read;
#endif

/* row: numbers until the "%d" conversion fails; returns how many were appended */
static int read_row(int32_t **buf, int *len, int *cap)
{
    int x, n = 0;
#ifdef FAULT_REJECTS_PLUS_SIGN
    for (;;) {
        int c = fgetc(stdin);
        while (c == ' ' || c == '\t' || c == '\n') c = fgetc(stdin);
        ungetc(c, stdin);
        if (c == '+') return -1;
        if (fscanf(stdin, "%d", &x) != 1) break;
#else
    for (; fscanf(stdin, "%d", &x) == 1; n++) {
#endif
        if (*len == *cap) *buf = alloc(*buf, (size_t)(*cap *= 2) * sizeof(int32_t), "matLoadAdd", 257);
        (*buf)[(*len)++] = x;
#ifdef FAULT_SLOW_ABOVE_TWELVE_NUMBERS
        /* Stands in for work that grows too fast with the input: hopeless above 12 numbers. */
        if (++numbers_read > 12)
            for (volatile unsigned long spin = 0; spin != ~0ul; spin++) {}
#endif
#ifdef FAULT_REJECTS_PLUS_SIGN
        n++;
#endif
    }
    return n;
}

/* definition: LETTER blanks '=' blanks '[' row (';' row)* ']' blanks '\n' */
static int read_definition(int c)
{
    if (c < 'A' || c > 'Z') return -1;
    if (blanks() != '=') return -1;
    if (blanks() != '[') return -1;
    int cap = 8, len = 0;
    int32_t *buf = alloc(NULL, (size_t)cap * sizeof(int32_t), "matLoadAdd", 257);
    int cols = read_row(&buf, &len, &cap);
#ifdef FAULT_REJECTS_PLUS_SIGN
    if (cols < 0) goto reject;
#endif
    int next = blanks();
    while (next == ';') {
        if (read_row(&buf, &len, &cap) != cols) goto reject;
        next = blanks();
    }
    if (next != ']' || blanks() != '\n') goto reject;
    if (table_size == table_alloc) {
        table_alloc = table_alloc ? 2 * table_alloc : 8;
        table = alloc(table, (size_t)table_alloc * sizeof(mat_t), "matLoadAdd", 257);
    }
    mat_t *m = &table[table_size++];
    m->data = buf;
    m->cols = cols;
#ifdef FAULT_CRASH_ON_EMPTY_MATRIX
    volatile int divisor = cols;
    m->rows = len / divisor; /* SIGFPE for [] */
#else
    m->rows = cols ? len / cols : 0;
#endif
    m->name = (char)c;
    return 0;
reject:
    free(buf);
    return -1;
}

/* Multiplies left by the rest of a "*" chain; returns -1 (failure), -2 (end of input), '+' or '-'. */
static int solve_product(const mat_t *left, mat_t *res)
{
    const mat_t *entry = find(expression_name());
    if (!entry) return -1;
    mat_t f;
    copy(entry, &f);
#ifdef FAULT_CRASH_ON_SIZE_MISMATCH
    /* No size check here. A program that multiplies regardless reads outside its operands;
       this one stands in for it with a write through a null pointer, so that the crash is
       certain whatever the heap holds. */
    if (left->cols != f.rows) *nowhere = 1;
#else
    if (left->cols != f.rows) return free(f.data), -1;
#endif
    init(res, left->rows, f.cols, "matInit", 172);
    for (int i = 0; i < res->rows; i++)
        for (int j = 0; j < res->cols; j++) {
            uint32_t s = 0;
            for (int k = 0; k < left->cols; k++)
                s += (uint32_t)left->data[i * left->cols + k] * (uint32_t)f.data[k * f.cols + j];
            res->data[i * res->cols + j] = (int32_t)s;
        }
    free(f.data);
    int c = follower();
    if (c == EOF) return -2;
    if (c == '+' || c == '-') return c;
    if (c != '*') return free(res->data), -1;
    mat_t longer;
    int code = solve_product(res, &longer);
    free(res->data);
    if (code == -1) return -1;
    *res = longer;
    return code;
}

/* Adds left (after op) to the value of the rest of the expression; op is 0 for the first term, -2 at the end. */
static int solve_sum(const mat_t *left, int op, mat_t *res)
{
    if (op == -2) {
        copy(left, res);
        return 0;
    }
    const mat_t *entry = find(expression_name());
    if (!entry) return -1;
    mat_t term;
    copy(entry, &term);
    int code, c = follower();
    if (c == EOF) {
        code = -2;
    } else if (c == '+' || c == '-') {
        code = c;
    } else if (c == '*') {
        mat_t p;
        code = solve_product(&term, &p);
        free(term.data);
        if (code == -1) return -1;
        term = p;
    } else
        return free(term.data), -1;
    if (op == '-')
        for (int i = 0; i < term.rows * term.cols; i++) term.data[i] = (int32_t)(0u - (uint32_t)term.data[i]);
    mat_t rest;
    int r = solve_sum(&term, code, &rest);
    free(term.data);
    if (r == -1) return -1;
    if (op == 0) {
        *res = rest;
        return 0;
    }
    if (left->rows != rest.rows || left->cols != rest.cols) return free(rest.data), -1;
    init(res, rest.rows, rest.cols, "matInit", 172);
    for (int i = 0; i < rest.rows * rest.cols; i++)
        res->data[i] = (int32_t)((uint32_t)left->data[i] + (uint32_t)rest.data[i]);
    free(rest.data);
    return 0;
}

static void print(const mat_t *m)
{
    putchar('[');
    for (int i = 0; i < m->rows; i++)
        for (int j = 0; j < m->cols; j++) {
            if (i || j) putchar(' ');
            printf("%d", m->data[i * m->cols + j]);
            if (j == m->cols - 1 && i != m->rows - 1) putchar(';');
        }
    fputs(RESULT_END, stdout);
}

int main(void)
{
    for (;;) {
        int c = blanks();
        if (c == '\n') break;
        if (read_definition(c) != 0) goto error;
    }
    mat_t res;
    if (solve_sum(NULL, 0, &res) != 0) goto error;
    print(&res);
    free(res.data);
    for (int i = 0; i < table_size; i++) free(table[i].data);
    free(table);
    return 0;
error:
    fputs("Error: Chybny vstup!\n", ERROR_STREAM);
    return REJECTED;
}
