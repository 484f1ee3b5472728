// Max-plus times, vectors, matrices and vector collections.
#include <gtest/gtest.h>

#include <memory>

#include "base/exception/exception.h"
#include "base/maxplus/mpmatrix.h"
#include "tests/test_util.h"

using namespace MaxPlus;
using testutil::errorOf;

namespace
{
// Checks max-plus arithmetic from single times up to matrices and collections, where addition
// takes the place of multiplication and maximum that of addition. Minus infinity is stored as the
// finite number -1e30, so much of the checking is that it absorbs whatever is added to it and is
// skipped by searches for finite entries. The helpers build operands from plain doubles, and
// operations that return a pointer hand over a new object, which the tests hold in a unique_ptr.
Vector vec(std::initializer_list<double> values)
{
    std::vector<MPTime> v;
    for (double d : values)
        v.emplace_back(d);
    return Vector(v);
}

// Fills the matrix row by row: value number i goes to row i / n and column i % n. Positions beyond
// a short list keep minus infinity.
std::unique_ptr<Matrix> mat(unsigned int n, std::initializer_list<double> values)
{
    auto m = std::make_unique<Matrix>(n);
    unsigned int i = 0;
    for (double d : values)
    {
        m->put(i / n, i % n, MPTime(d));
        i++;
    }
    return m;
}

void expectVector(const Vector &v, std::initializer_list<double> expected)
{
    // A fatal assertion leaves this helper on a size mismatch, so the loop does not read past the
    // end of the vector.
    ASSERT_EQ(v.getSize(), expected.size());
    unsigned int i = 0;
    for (double d : expected)
        EXPECT_DOUBLE_EQ(double(v.get(i++)), d) << "element " << (i - 1);
}
} // namespace

TEST(MPTimeTest, MinusInfinityAbsorbsAndDefaultIsLarge)
{
    EXPECT_EQ(double(MPTime()), 1e30);
    // A sum with an operand far below the threshold collapses to exactly -1e30; otherwise repeated
    // additions would let minus infinity drift to other values.
    EXPECT_EQ(double(MPTime(-5e25) + MPTime(3)), -1e30);
    EXPECT_EQ(double(MPTime(3) + (-5e25)), -1e30);
    EXPECT_EQ(double(MPTime(2) + 3.0), 5.0);
    EXPECT_EQ(double(MP_MINUSINFINITY - MPTime(4)), -1e30);
    EXPECT_EQ(double(MPTime(7) - 2.0), 5.0);
    EXPECT_EQ(double(MPTime(-5e25) * 2.0), -1e30);
    EXPECT_EQ(double(2.0 * MPTime(3)), 6.0);
    // The threshold lies below -1e20: that value itself still counts as finite, -2e20 does not.
    EXPECT_TRUE(MP_ISMINUSINFINITY(MPTime(-2e20)));
    EXPECT_FALSE(MP_ISMINUSINFINITY(MPTime(-1e20)));

    MPTime t(1);
    t += MPTime(2);
    EXPECT_EQ(double(t), 3.0);
    t -= MPTime(5);
    EXPECT_EQ(double(t), -2.0);
    t += MP_MINUSINFINITY;
    EXPECT_EQ(double(t), -1e30);

    EXPECT_EQ(double(MPTime::max(1, 2)), 2.0);
    EXPECT_EQ(double(MPTime::min(1, 2)), 1.0);
}

TEST(MPTimeTest, TextOnlyMinusInfinityExactlyIsSymbolic)
{
    EXPECT_EQ(timeToString(MP_MINUSINFINITY), "-mp_inf");
    // A single time is symbolic only at exactly -1e30, whereas the vector text below shows the
    // same -5e25 as -mp_inf.
    EXPECT_EQ(timeToString(MPTime(-5e25)), "-5e+25");
    EXPECT_EQ(timeToString(MPTime(2.5)), "2.5");

    CString out = "old";
    vec({-5e25, 1}).toString(out);
    EXPECT_EQ(out, "-mp_inf 1 ");
    // The second argument scales the entries, so 2 and 3 print as 4 and 6. The earlier text in the
    // string is replaced, not extended.
    vec({2, 3}).toString(out, 2);
    EXPECT_EQ(out, "4 6 ");
}

TEST(VectorTest, PutGrowsWithZeros)
{
    Vector v(2);
    // Writing at index 5 grows the vector from 2 to 6 elements. The gap is filled with 0, unlike
    // the two original elements, which start at minus infinity.
    v.put(5, 7);
    expectVector(v, {-1e30, -1e30, 0, 0, 0, 7});
}

TEST(VectorTest, AssignmentNeedsEqualSizes)
{
    Vector a(2), b(3, 1);
    // Unlike put, assignment does not resize its target; a different size is an error.
    EXPECT_EQ(errorOf([&] { a = b; }), "Vectors of different size inVector::operator=");
    Vector c(3);
    c = b;
    expectVector(c, {1, 1, 1});
}

TEST(VectorTest, NegateStopsAtMinusInfinity)
{
    Vector v = vec({1, -2, -1e30, 4});
    EXPECT_EQ(errorOf([&] { v.negate(); }),
              "Cannot negate vectors with MP_MINUSINFINITY elements inVector::negate");
    // Negation works in place from the front and is not rolled back: the first two elements are
    // already negated when the third throws, and the 4 is untouched.
    expectVector(v, {-1, 2, -1e30, 4});
}

TEST(VectorTest, Normalize)
{
    Vector v = vec({3, 5, -1e30});
    // The norm is the largest entry, here 5. It is returned and subtracted from each element, so 3
    // becomes -2 and minus infinity stays.
    EXPECT_EQ(double(v.normalize()), 5.0);
    expectVector(v, {-2, 0, -1e30});

    Vector w = vec({-1e30, -1e30});
    EXPECT_EQ(errorOf([&] { w.normalize(); }),
              "Cannot normalize vector with norm MP_MINUSINFINITYVector::normalize");
    // An empty vector yields minus infinity, the neutral element of the maximum.
    EXPECT_EQ(double(Vector(0).largestEntry()), -1e30);
}

TEST(VectorTest, AddAndMaximum)
{
    Vector a = vec({1, -1e30, 3});
    Vector b = vec({10, 20, -1e30});
    std::unique_ptr<Vector> s(a.add(MPTime(2)));
    expectVector(*s, {3, -1e30, 5});
    std::unique_ptr<Vector> p(a.add(&b));
    expectVector(*p, {11, -1e30, -1e30});
    Vector m(3);
    a.maximum(&b, &m);
    expectVector(m, {10, 20, 3});
}

TEST(VectorTest, SmallestFiniteEntry)
{
    unsigned int index = 0;
    EXPECT_EQ(double(vec({-1e30, -1e30}).smallestFiniteEntry(&index)), -1e30);
    // Without a finite entry the index is 3 for a vector of two, which is no valid position: look
    // at the returned value before using the index.
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(double(vec({4, -1e30, 2, 2, 7}).smallestFiniteEntry(&index)), 2.0);
    // Of the equal entries at 2 and 3 the first is reported.
    EXPECT_EQ(index, 2u);
}

TEST(VectorTest, EqualsWithin)
{
    // A difference of 5e-11 is within the tolerance, 0.001 is not. Unequal sizes compare as false
    // and do not throw.
    EXPECT_TRUE(vec({1, 2}).equalsWithin(vec({1, 2.00000000005})));
    EXPECT_FALSE(vec({1, 2}).equalsWithin(vec({1, 2.001})));
    EXPECT_FALSE(vec({1, 2}).equalsWithin(vec({1, 2, 3})));
    EXPECT_FALSE(vec({-1e30, 2}).equalsWithin(vec({1, 2})));
}

TEST(MatrixTest, NewMatrixIsMinusInfinity)
{
    Matrix m(3);
    CString out;
    m.toString(out);
    EXPECT_EQ(out, "-mp_inf -mp_inf -mp_inf \n-mp_inf -mp_inf -mp_inf \n-mp_inf -mp_inf -mp_inf \n");
    Matrix empty(0);
    empty.toString(out);
    EXPECT_EQ(out, "");
    EXPECT_EQ(double(empty.smallestFiniteEntry()), -1e30);
}

TEST(MatrixTest, IndexOutOfBounds)
{
    Matrix m(3);
    EXPECT_EQ(errorOf([&] { m.get(3, 0); }), "Index out of bounds inMatrix::get");
    EXPECT_EQ(errorOf([&] { m.put(0, 3, MPTime(1)); }), "Index out of bounds inMatrix::put");
    EXPECT_EQ(errorOf([&] { std::unique_ptr<Matrix>(m.restrictTo({0, 3})); }),
              "Index out of bounds inMatrix::get");
}

TEST(MatrixTest, RestrictTransposeInsert)
{
    auto a = mat(3, {0, 1, 2, 10, 11, 12, 20, 21, 22});
    std::unique_ptr<Matrix> r(a->restrictTo({2, 0}));
    ASSERT_EQ(r->getSize(), 2u);
    // The order of the index list sets the order of rows and columns: with {2, 0}, entry (0, 1) of
    // the result is entry (2, 0) of the source, 20.
    EXPECT_EQ(double(r->get(0, 0)), 22.0);
    EXPECT_EQ(double(r->get(0, 1)), 20.0);
    EXPECT_EQ(double(r->get(1, 0)), 2.0);
    EXPECT_EQ(double(r->get(1, 1)), 0.0);
    EXPECT_EQ(std::unique_ptr<Matrix>(a->restrictTo({}))->getSize(), 0u);

    std::unique_ptr<Matrix> t(a->transposed());
    EXPECT_EQ(double(t->get(0, 2)), 20.0);
    EXPECT_EQ(double(t->get(2, 0)), 2.0);

    Matrix big(4);
    // The 2 x 2 block lands on rows 1 to 2 and columns 2 to 3; entries outside it keep their
    // value.
    big.insertAt(1, 2, r.get());
    EXPECT_EQ(double(big.get(1, 2)), 22.0);
    EXPECT_EQ(double(big.get(2, 3)), 0.0);
    EXPECT_EQ(double(big.get(0, 0)), -1e30);

    std::unique_ptr<Matrix> d(a->duplicate());
    d->put(0, 0, MPTime(99));
    EXPECT_EQ(double(a->get(0, 0)), 0.0);
}

TEST(MatrixTest, MultiplyWithVector)
{
    auto a = mat(2, {1, -1e30, 2, 3});
    std::unique_ptr<Vector> r(a->mpmultiply(vec({0, 10})));
    // Row 1 gives max(2 + 0, 3 + 10) = 13; in row 0 the minus infinity cancels the 10, leaving 1 +
    // 0.
    expectVector(*r, {1, 13});
    EXPECT_EQ(errorOf([&] { std::unique_ptr<Vector>(a->mpmultiply(Vector(3))); }),
              "Matrix and vector are of unequal size inMatrix::mpmultiply");
    // In place: the product must use the old vector throughout.
    Vector x = vec({0, 10});
    a->mpmultiply(x, x);
    expectVector(x, {1, 13});
}

TEST(MatrixTest, AddAndMaximum)
{
    auto a = mat(2, {1, -1e30, 2, 3});
    auto b = mat(2, {0, 5, -1e30, 4});
    std::unique_ptr<Matrix> s(a->add(MPTime(1)));
    EXPECT_EQ(double(s->get(0, 1)), -1e30);
    EXPECT_EQ(double(s->get(1, 1)), 4.0);
    Matrix m(2), wrong(3);
    a->maximum(b.get(), &m);
    EXPECT_EQ(double(m.get(0, 1)), 5.0);
    EXPECT_EQ(double(m.get(1, 0)), 2.0);
    EXPECT_EQ(errorOf([&] { a->add(MPTime(1), &wrong); }),
              "Matrices are of different size inMatrix::add(Matrix*, MPTime, Matrix*");
    EXPECT_EQ(errorOf([&] { a->maximum(b.get(), &wrong); }),
              "Matrices are of different size inMatrix::maximum(Matrix*, Matrix*, Matrix*");
}

TEST(MatrixTest, ExtremeEntries)
{
    auto a = mat(2, {-1e30, -7, 5, 7});
    EXPECT_EQ(double(a->largestMagnitudeEntry()), -7.0); // first of equal magnitudes
    EXPECT_EQ(double(a->smallestFiniteEntry()), -7.0);
    Matrix none(2);
    // With no finite entry the largest magnitude is 0, but the smallest finite entry is minus
    // infinity.
    EXPECT_EQ(double(none.largestMagnitudeEntry()), 0.0);
    EXPECT_EQ(double(none.smallestFiniteEntry()), -1e30);
}

TEST(MatrixTest, LongestPathClosure)
{
    auto a = mat(2, {-1e30, 2, -3, -1e30});
    std::unique_ptr<Matrix> star(a->starClosure(MPTime(0)));
    // The cycle weighs 2 - 3 = -1, so going round again never lengthens a path, and the zero
    // diagonal wins with max(0, -1) = 0.
    EXPECT_EQ(double(star->get(0, 0)), 0.0);
    EXPECT_EQ(double(star->get(0, 1)), 2.0);
    EXPECT_EQ(double(star->get(1, 0)), -3.0);
    EXPECT_EQ(double(star->get(1, 1)), 0.0);

    // Without the zero diagonal the diagonal holds the cycle weight -1.
    std::unique_ptr<Matrix> plus(a->plusClosure(MPTime(0)));
    EXPECT_EQ(double(plus->get(0, 0)), -1.0);

    // A three-step path beats the direct edge.
    auto chain = mat(3, {-1e30, 1, 0, -1e30, -1e30, 5, -1e30, -1e30, -1e30});
    std::unique_ptr<Matrix> c(chain->plusClosure(MPTime(0)));
    // The path through node 1 weighs 1 + 5 = 6, against 0 for the direct entry.
    EXPECT_EQ(double(c->get(0, 2)), 6.0);
    EXPECT_EQ(double(c->get(2, 0)), -1e30);

    auto positive = mat(2, {-1e30, 2, -1, -1e30});
    // The cycle 2 - 1 = 1 is above the given limit 0. The closure is printed before the error,
    // scaled by 1e-6: entries 1, 3, 0 and 2. Capturing keeps this out of the test log and lets it
    // be compared.
    testing::internal::CaptureStdout();
    EXPECT_EQ(errorOf([&] { std::unique_ptr<Matrix>(positive->longestPathClosure(MPTime(0), true)); }),
              "Positive cycle!");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1e-06 3e-06 \n0 2e-06 \n\n");
}

TEST(VectorCollectionTest, Similarity)
{
    VectorCollection c(3);
    c.addVector(vec({0, 5, -1e30}));
    c.addVector(vec({1, 1, 1}));
    EXPECT_EQ(c.getSize(), 2u);
    EXPECT_EQ(errorOf([&] { c.addVector(Vector(2)); }),
              "Vector of wrong size in VectorCollection::addVector");

    struct Case
    {
        Vector x;
        double threshold;
        bool similar;
    };
    // Similar means equal up to a constant shift: the spread is the largest minus the smallest
    // elementwise difference. For {3, 8.5} against {0, 5} the differences are 3 and 3.5, a spread
    // of 0.5, which a threshold of exactly 0.5 still accepts.
    const Case cases[] = {
        {vec({3, 8, -1e30}), 0, true},     // shifted copy of the first
        {vec({3, 8.5, -1e30}), 0.4, false}, // spread 0.5
        {vec({3, 8.5, -1e30}), 0.5, true},
        {vec({0, 5, 2}), 4.9, false},      // minus infinity in only one; spread 5 to the second
        {vec({-1e30, -1e30, -1e30}), 0, false},
        {vec({4, 4, 4}), 0, true},          // matches the second
    };
    for (const Case &k : cases)
        EXPECT_EQ(c.containsSimilar(k.x, k.threshold), k.similar);

    CString out;
    c.toString(out);
    EXPECT_EQ(out, "0 5 -mp_inf \n1 1 1 \n");
}
