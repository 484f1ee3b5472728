// Max-plus vectors, matrices and vector collections.
#include "base/maxplus/mpmatrix.h"

#include <cmath>
#include <iostream>

#include "base/exception/exception.h"
#include "base/system/resources.h"

namespace MaxPlus
{
// ---- Vector ----------------------------------------------------------------

Vector::Vector(unsigned int size, MPTime value) : elems(size, value) {}

Vector::Vector(const std::vector<MPTime> &values) : elems(values) {}

// The length of a vector is fixed under assignment: a default-constructed one (size 0) accepts
// only another empty vector. The throw comes before any element changes.
Vector &Vector::operator=(const Vector &other)
{
    if (this == &other)
        return *this;
    if (other.getSize() != getSize())
        throw CException("Vectors of different size inVector::operator=");
    elems = other.elems;
    return *this;
}

void Vector::put(unsigned int i, MPTime t)
{
    // The cast comes before the + 1, because in 32 bits the largest index would wrap to a new size
    // of 0.
    if (i >= elems.size())
        elems.resize(static_cast<size_t>(i) + 1, MPTime(0.0));
    elems[i] = t;
}

void Vector::negate()
{
    for (MPTime &e : elems)
    {
        // Negating -1e30 would give 1e30, which the algebra treats as an ordinary huge time, so
        // the element has to be caught before the sign changes.
        if (double(e) == double(MP_MINUSINFINITY))
            throw CException("Cannot negate vectors with MP_MINUSINFINITY elements inVector::negate");
        e = -e;
    }
}

MPTime Vector::largestEntry() const
{
    // Minus infinity is the neutral element of max, so entries can be folded in without a special
    // first case.
    MPTime m = MP_MINUSINFINITY;
    for (MPTime e : elems)
        m = MPTime::max(m, e);
    return m;
}

// Shifts the vector so that its largest element becomes 0: (3, 7, -inf) turns into (-4, 0, -inf)
// and 7 is returned. Minus infinity absorbs the subtraction and stays put. An empty vector has
// norm minus infinity and therefore throws, before any element is touched.
MPTime Vector::normalize()
{
    MPTime norm = largestEntry();
    if (double(norm) == double(MP_MINUSINFINITY))
        throw CException("Cannot normalize vector with norm MP_MINUSINFINITYVector::normalize");
    for (MPTime &e : elems)
        e = e - norm;
    return norm;
}

Vector *Vector::add(MPTime t) const
{
    // The result must have its full length up front, since the two-argument add writes by index
    // and never grows it.
    auto *r = new Vector(getSize());
    add(t, r);
    return r;
}

// The length of result is not checked: it must have at least as many elements as this vector. Each
// element depends only on its own position, so result may be this vector itself.
void Vector::add(MPTime t, Vector *result) const
{
    for (size_t i = 0; i < elems.size(); i++)
        result->elems[i] = elems[i] + t;
}

Vector *Vector::add(const Vector *vecB) const
{
    auto *r = new Vector(getSize());
    add(vecB, r);
    return r;
}

// Both vecB and result must be at least as long as this vector; neither is checked. Either may be
// this vector, as position i is read before it is written and not needed again.
void Vector::add(const Vector *vecB, Vector *result) const
{
    for (size_t i = 0; i < elems.size(); i++)
        result->elems[i] = elems[i] + vecB->elems[i];
}

void Vector::maximum(const Vector *vecB, Vector *result) const
{
    for (size_t i = 0; i < elems.size(); i++)
        result->elems[i] = MPTime::max(elems[i], vecB->elems[i]);
}

void Vector::toString(CString &out, double scale) const
{
    out.clear();
    for (MPTime e : elems)
    {
        // The product is MPTime's, not double's: minus infinity stays exactly -1e30 and prints as
        // "-mp_inf". A plain product with scale 1e-06 would give -1e24 and print as a number.
        out += timeToString(scale * e);
        out += " ";
    }
}

MPTime Vector::smallestFiniteEntry(unsigned int *index) const
{
    MPTime best = MP_MINUSINFINITY;
    // A position past the end marks that nothing finite has been found yet; the test below relies
    // on it to accept the first finite element whatever its value.
    unsigned int bestIndex = getSize() + 1;
    for (unsigned int i = 0; i < getSize(); i++)
    {
        MPTime e = elems[i];
        if (MP_ISMINUSINFINITY(e))
            continue;
        // The strict comparison keeps the earliest of equal elements: (-inf, 5, 3, 3) gives 3 at
        // position 2.
        if (bestIndex > getSize() || double(e) < double(best))
        {
            best = e;
            bestIndex = i;
        }
    }
    if (index != nullptr)
        *index = bestIndex;
    return best;
}

bool Vector::equalsWithin(const Vector &other) const
{
    if (getSize() != other.getSize())
        return false;
    for (size_t i = 0; i < elems.size(); i++)
    {
        if (std::fabs(double(elems[i] - other.elems[i])) > double(MP_EPSILON))
            return false;
    }
    return true;
}

// ---- Matrix ----------------------------------------------------------------

namespace
{
// Runs before the entries are allocated.
unsigned int checkedMatrixSize(unsigned int size)
{
    Base::checkFitsInMemory(Matrix::bytesFor(size),
                      "A max-plus matrix of " + CString(size) + " x " + CString(size) + " entries");
    return size;
}
} // namespace

// Members are initialised in the order of their declaration, so size, and with it the memory
// check, comes before entries. Declaring entries first would allocate before the check.
Matrix::Matrix(unsigned int size)
    : size(checkedMatrixSize(size)), entries(static_cast<size_t>(size) * size, MP_MINUSINFINITY)
{
}

MPTime Matrix::get(unsigned int row, unsigned int column) const
{
    if (row >= size || column >= size)
        throw CException("Index out of bounds inMatrix::get");
    // The index is computed in size_t because it can exceed 32 bits: row 65000 of a 70000-wide
    // matrix starts at 4550000000.
    return entries[static_cast<size_t>(row) * size + column];
}

void Matrix::put(unsigned int row, unsigned int column, MPTime t)
{
    if (row >= size || column >= size)
        throw CException("Index out of bounds inMatrix::put");
    entries[static_cast<size_t>(row) * size + column] = t;
}

// Nothing is checked here. A block that is too wide would run on into the next row, and one that
// is too low would write past the end of entries. B is read with its own row length k, this matrix
// with size: for size 4, top 1, left 2 and k 2, B's entry (1, 0) lands at 2 * 4 + 2 = 10.
void Matrix::insertAt(unsigned int top, unsigned int left, const Matrix *B)
{
    const unsigned int k = B->size;
    for (unsigned int i = 0; i < k; i++)
        for (unsigned int j = 0; j < k; j++)
            entries[static_cast<size_t>(top + i) * size + left + j] =
                B->entries[static_cast<size_t>(i) * k + j];
}

Vector *Matrix::mpmultiply(const Vector &v) const
{
    if (v.getSize() != size)
        throw CException("Matrix and vector are of unequal size inMatrix::mpmultiply");
    auto *r = new Vector(size);
    mpmultiply(v, *r);
    return r;
}

void Matrix::mpmultiply(const Vector &v, Vector &result) const
{
    if (v.getSize() != size || result.getSize() != size)
        throw CException("Matrix and vector are of unequal size inMatrix::mpmultiply");
    // Each output row needs the whole input vector, so writing in place would feed new values into
    // later rows. The copy is a distinct object, which ends the recursion after one step.
    if (&v == &result)
    {
        const Vector copy(v);
        mpmultiply(copy, result);
        return;
    }
    const MPTime *x = v.data();
    MPTime *out = result.data();
    for (unsigned int r = 0; r < size; r++)
    {
        const MPTime *row = &entries[static_cast<size_t>(r) * size];
        MPTime m = MP_MINUSINFINITY;
        // Multiplication is + and addition is max here: row (2, -inf) times (3, 10) gives max(5,
        // -inf) = 5. A row without any finite sum yields minus infinity.
        for (unsigned int c = 0; c < size; c++)
            m = MPTime::max(m, row[c] + x[c]);
        out[r] = m;
    }
}

Matrix *Matrix::duplicate() const
{
    return new Matrix(*this);
}

Matrix *Matrix::transposed() const
{
    auto *t = new Matrix(size);
    for (unsigned int r = 0; r < size; r++)
        for (unsigned int c = 0; c < size; c++)
            t->entries[static_cast<size_t>(c) * size + r] = entries[static_cast<size_t>(r) * size + c];
    return t;
}

Matrix *Matrix::restrictTo(const std::vector<unsigned int> &indices) const
{
    const auto k = static_cast<unsigned int>(indices.size());
    // Held by a unique_ptr until the end, because get() throws on an index outside this matrix and
    // the partly filled result must then be freed.
    auto result = std::make_unique<Matrix>(k);
    // Indices may repeat or be out of order: with {2, 0}, entry (0, 1) of the result is entry (2,
    // 0) of this matrix.
    for (unsigned int i = 0; i < k; i++)
        for (unsigned int j = 0; j < k; j++)
            result->entries[static_cast<size_t>(i) * k + j] = get(indices[i], indices[j]);
    return result.release();
}

Matrix *Matrix::add(MPTime t) const
{
    auto *r = new Matrix(size);
    add(t, r);
    return r;
}

// Entrywise, so result may be this matrix; minus infinity entries stay as they are.
void Matrix::add(MPTime t, Matrix *result) const
{
    if (result->size != size)
        throw CException("Matrices are of different size inMatrix::add(Matrix*, MPTime, Matrix*");
    for (size_t i = 0; i < entries.size(); i++)
        result->entries[i] = entries[i] + t;
}

void Matrix::maximum(const Matrix *B, Matrix *result) const
{
    if (B->size != size || result->size != size)
        throw CException("Matrices are of different size inMatrix::maximum(Matrix*, Matrix*, Matrix*");
    for (size_t i = 0; i < entries.size(); i++)
        result->entries[i] = MPTime::max(entries[i], B->entries[i]);
}

void Matrix::toString(CString &out, double scale) const
{
    out.clear();
    for (unsigned int r = 0; r < size; r++)
    {
        for (unsigned int c = 0; c < size; c++)
        {
            out += timeToString(entries[static_cast<size_t>(r) * size + c] * scale);
            out += " ";
        }
        out += "\n";
    }
}

// Works in the manner of Floyd-Warshall on a copy, leaving this matrix unchanged. After round k,
// each entry covers paths whose intermediate nodes are at most k, so k must remain the outermost
// loop. With zeroDiagonal, a negative threshold makes every non-empty matrix throw.
Matrix *Matrix::longestPathClosure(MPTime threshold, bool zeroDiagonal) const
{
    auto c = std::make_unique<Matrix>(*this);
    const size_t n = size;
    std::vector<MPTime> &e = c->entries;
    for (size_t k = 0; k < n; k++)
        for (size_t i = 0; i < n; i++)
            for (size_t j = 0; j < n; j++)
            {
                MPTime base = (zeroDiagonal && i == j) ? MPTime(0.0) : MP_MINUSINFINITY;
                MPTime m = MPTime::max(base, e[j * n + i]);
                // The path from j to i by way of k; if either half is missing, the sum is minus
                // infinity and cannot win. With (0, 1) = 2, (1, 2) = 3 and (0, 2) = 4, round k = 1
                // raises (0, 2) to 5.
                MPTime s = e[j * n + k] + e[k * n + i];
                if (double(m) < double(s))
                    m = s;
                e[j * n + i] = m;
            }
    for (size_t i = 0; i < n; i++)
    {
        if (double(e[i * n + i]) > double(threshold))
        {
            CString text;
            // The printed values are a millionth of the stored ones.
            c->toString(text, 1e-06);
            std::cout << text << std::endl;
            throw CException("Positive cycle!");
        }
    }
    return c.release();
}

// Compares absolute values but returns the entry with its sign: -7 and 5 give -7. The first of
// equal magnitudes wins, and 0 is returned when no entry is finite.
MPTime Matrix::largestMagnitudeEntry() const
{
    MPTime best(0.0);
    bool found = false;
    for (MPTime e : entries)
    {
        if (double(e) == double(MP_MINUSINFINITY))
            continue;
        if (!found || std::fabs(double(e)) > std::fabs(double(best)))
        {
            best = e;
            found = true;
        }
    }
    return best;
}

MPTime Matrix::smallestFiniteEntry() const
{
    MPTime best = MP_MINUSINFINITY;
    // The flag is needed because best starts at minus infinity, which min would otherwise keep for
    // good.
    bool found = false;
    for (MPTime e : entries)
    {
        if (double(e) == double(MP_MINUSINFINITY))
            continue;
        best = found ? MPTime::min(best, e) : e;
        found = true;
    }
    return best;
}

// ---- VectorCollection --------------------------------------------------------

void VectorCollection::addVector(const Vector &v)
{
    // This check lets similar() read oneVectorSize elements of each stored vector without testing
    // its length.
    if (v.getSize() != oneVectorSize)
        throw CException("Vector of wrong size in VectorCollection::addVector");
    vectors.push_back(std::make_unique<Vector>(v));
}

void VectorCollection::toString(CString &out, double scale) const
{
    out.clear();
    CString line;
    for (const auto &v : vectors)
    {
        v->toString(line, scale);
        out += line;
        out += "\n";
    }
}

namespace
{
// Compares the spread of the differences x - y with threshold, so vectors that differ by a
// constant shift match: (3, 6) and (1, 3) differ by 2 and 3, a spread of 1. Both vectors need at
// least n elements. When all positions are minus infinity in both, the spread is 0.
bool similar(const Vector &x, const Vector &y, unsigned int n, double threshold)
{
    double lowest = 0, highest = 0;
    bool set = false;
    for (unsigned int k = 0; k < n; k++)
    {
        const bool xInf = MP_ISMINUSINFINITY(x.get(k));
        const bool yInf = MP_ISMINUSINFINITY(y.get(k));
        if (xInf && yInf)
            continue;
        if (xInf || yInf)
        {
            // Minus infinity on one side only forces a spread of 1e30, which fails any ordinary
            // threshold.
            lowest = double(MP_MINUSINFINITY);
            highest = 0;
            break;
        }
        const double d = double(x.get(k)) - double(y.get(k));
        // The first difference sets both bounds. Starting from 0 instead would turn differences of
        // 5 and 6 into a spread of 6 rather than 1.
        if (!set || highest < d)
            highest = d;
        if (!set || lowest > d)
            lowest = d;
        set = true;
    }
    return highest - lowest <= threshold;
}
} // namespace

// The length of x is not checked; it must have at least oneVectorSize elements. An empty
// collection gives false.
bool VectorCollection::containsSimilar(const Vector &x, double threshold) const
{
    for (const auto &y : vectors)
    {
        if (similar(x, *y, oneVectorSize, threshold))
            return true;
    }
    return false;
}
} // namespace MaxPlus
