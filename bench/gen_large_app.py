#!/usr/bin/env python3
"""Writes an application document with N actors for the design benchmark.

The actors form a ring (a0 -> a1 -> ... -> a<N-1> -> a0, two tokens on the
closing channel) in one scenario graph shared by two scenarios, "high" and
"low". Every actor has default properties on the two processor types of
the example platform ("arm", "dsp"); scenario "low" gives every actor its
own execution time, so both scenarios carry values for every actor.

    bench/gen_large_app.py 10000 > /tmp/app10k.xml
"""
import sys


def actor_properties(w, indent, i, processors):
    """One actorProperties element: per processor (type, default, time, memories)."""
    w(indent + '<actorProperties actor="a%d">\n' % i)
    for ptype, default, time, memories in processors:
        w(indent + '  <processor type="%s"%s>\n' % (ptype, ' default="true"' if default else ''))
        w(indent + '    <executionTime time="%d"/>\n' % time)
        for m in memories:
            w(indent + '    <memory name="%s"/>\n' % m)
        w(indent + '  </processor>\n')
    w(indent + '</actorProperties>\n')


def main():
    if len(sys.argv) != 2 or not sys.argv[1].isdigit() or int(sys.argv[1]) < 2:
        sys.exit("usage: gen_large_app.py N  (N >= 2 actors)")
    n = int(sys.argv[1])
    out = sys.stdout
    w = out.write
    w('<?xml version="1.0" encoding="UTF-8"?>\n<ryvo type="fsmsadf">\n')
    w('  <applicationGraph name="ring%d">\n    <fsmsadf>\n' % n)
    w('      <scenariograph name="ring" type="ring">\n')
    for i in range(n):
        w('        <actor name="a%d" type="Stage">\n' % i)
        w('          <port name="in" type="in" rate="1"/>\n')
        w('          <port name="out" type="out" rate="1"/>\n')
        w('        </actor>\n')
    for i in range(n):
        j = (i + 1) % n
        w('        <channel name="c%d" srcActor="a%d" srcPort="out" dstActor="a%d" dstPort="in" '
          'initialTokens="%d"/>\n' % (i, i, j, 2 if j == 0 else 0))
    w('      </scenariograph>\n    </fsmsadf>\n    <fsmsadfProperties>\n      <defaultProperties>\n')
    for i in range(n):
        actor_properties(w, '        ', i, [
            ('arm', True, 10 + i % 7, ['code" size="256" type="instr', 'state" size="16" type="data']),
            ('dsp', False, 12 + i % 5, ['code" size="256" type="instr'])])
    for i in range(n):
        w('        <channelProperties channel="c%d">\n' % i)
        w('          <tokenSize sz="%d"/>\n' % (8 + i % 4))
        w('        </channelProperties>\n')
    w('      </defaultProperties>\n      <scenarios>\n')
    w('        <scenario name="high" graph="ring"/>\n')
    w('        <scenario name="low" graph="ring">\n')
    for i in range(n):
        actor_properties(w, '          ', i, [('arm', True, 20 + i % 3, [])])
    w('        </scenario>\n      </scenarios>\n')
    w('      <graphProperties>\n        <timeConstraints>\n          <throughput>0.0001</throughput>\n')
    w('        </timeConstraints>\n      </graphProperties>\n    </fsmsadfProperties>\n')
    w('    <fsm initialstate="q_high">\n')
    w('      <state name="q_high" scenario="high">\n')
    w('        <transition destination="q_high"/>\n        <transition destination="q_low"/>\n')
    w('      </state>\n')
    w('      <state name="q_low" scenario="low">\n')
    w('        <transition destination="q_low"/>\n        <transition destination="q_high"/>\n')
    w('      </state>\n    </fsm>\n  </applicationGraph>\n</ryvo>\n')


if __name__ == "__main__":
    main()
