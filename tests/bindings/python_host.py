"""A Python host through bindings/python/ravofax.py against libRavoFax.so and
the stand-in: the README's send, every result, the job list over several
pages, the mailbox, the errors, the records' layout and the named codes.

    python3 python_host.py BINDINGS_DIR RavoFax.h LIBDIR
"""
import ctypes
import os
import re
import sys

sys.path.insert(0, sys.argv[1])
import ravofax  # noqa: E402

header, lib_dir = sys.argv[2], sys.argv[3]
checks = failures = 0


def check(ok, what):
    global checks, failures
    checks += 1
    if not ok:
        failures += 1
        print("FAIL:", what)


def equal(got, want, what):
    check(got == want, "%s: %r, expected %r" % (what, got, want))


def refused(call):
    try:
        call()
    except ravofax.RavoFaxError as e:
        return e
    return None


# Every RAVOFAX_ERR_X of the header as ravofax.ERR_X, and no other.
codes = dict((m.group(1), int(m.group(2)))
             for m in re.finditer(r"#define RAVOFAX_(OK|ERR_\w+) \(?(-?\d+)\)?", open(header).read()))
for name, value in codes.items():
    equal(getattr(ravofax, name, None), value, name)
equal(sorted(n for n in dir(ravofax) if n == "OK" or n.startswith("ERR_")), sorted(codes), "the named codes")

for rec, field, offset in ((ravofax.tag_FAX_DEST_ADDR, "szFaxNumber", 50),
                           (ravofax.tag_FAX_JOBID_INFO, "szName", 324), (ravofax.tag_FAX_JOBID_INFO, "nResult", 376),
                           (ravofax.tag_FAX_JOB_STATUS_INFO, "szSendTime", 284),
                           (ravofax.tag_FAX_JOB_STATUS_INFO, "nErrorCnt", 312),
                           (ravofax.tag_FAX_MBN_INFO, "nPages", 64),
                           (ravofax.tag_FAX_SEND_DETAIL_INFO, "nRetCode", 76),
                           (ravofax.tag_FAX_SEND_DETAIL_INFO, "szRecvId", 644),
                           (ravofax.tag_FAX_RECV_DETAIL_INFO, "nMsgId", 644),
                           (ravofax.FaxList, "pArray", ctypes.sizeof(ctypes.c_void_p))):
    equal(getattr(rec, field).offset, offset, "%s.%s" % (rec.__name__, field))

e = refused(lambda: ravofax.Session(os.path.join(lib_dir, "nowhere"), "demo", "demo-session"))
check(e is not None and e.code == ravofax.ERR_CONF_NOT_FOUND and "lumio.conf" in e.message,
      "no lumio.conf: 3602 with its message: %r" % e)
e = refused(lambda: ravofax.Session(lib_dir, "demo", "wrong"))
check(e is not None and e.code == ravofax.ERR_PASSWORD, "a wrong session id: %r" % e)

to = [("홍길동", "0212345678"), ("김영희 (busy)", "0000000001"), ("이철수 (partial)", "0000000005"),
      ("박민수 (retry)", "0000000006"), ("사무실", "0299990000")]
want = {"0212345678": (0, 2), "0000000001": (51, 0), "0000000005": (55, 1), "0000000006": (0, 2),
        "0299990000": (0, 2)}
many = [("n%d" % i, "02123400%02d" % i) for i in range(40)]
doc = os.path.join(lib_dir, "doc.pdf")

with ravofax.Session(lib_dir, "demo", "demo-session") as s:
    try:
        ravofax.Session(lib_dir, "demo", "demo-session")
        check(False, "a second session while one is open")
    except RuntimeError:
        pass
    e = refused(lambda: s.set_destinations([to[0], to[0]]))
    check(e is not None and e.code == ravofax.ERR_ALREADY_REGISTERED and e.message, "a pair listed twice: %r" % e)

    job = s.send(to, "견적서 2025-001", doc, msg_id=7)
    equal(job, ravofax.Submission(7, 1, 1, 2), "the submission")
    equal(s.destinations()[0], ravofax.Destination("홍길동", "0212345678"), "a CP949 name read back")

    results, received = {}, None
    while len(results) < 5 or received is None:
        ev = s.wait_event(timeout=60)
        if ev is None:
            break
        if isinstance(ev, ravofax.SendResult):
            check(ev.destination not in results, "one result per destination: " + ev.destination)
            results[ev.destination] = ev
        else:
            received = ev
    equal(sorted(results), sorted(want), "send results")
    for number, (code, pages) in want.items():
        r = results.get(number)
        if r:
            equal((r.job_id, r.result_code, r.pages, r.fee, bool(r.recv_file)), (1, code, pages, pages * 50, pages > 0),
                  number)
    check(received is not None and (received.sender, received.msg_id, received.pages, received.job_id,
                                    received.sub_job_id) == ("0299990000", 1, 2, 1, 5),
          "the fax to the own number arrived: %r" % (received,))

    page = s.job_list()
    equal([(j.sub_job_id, j.name, j.fax_number, j.result, j.subject, j.total) for j in page],
          [(i + 1, n, num, want[num][0], "견적서 2025-001", 5) for i, (n, num) in enumerate(to)], "the job list")
    st = s.job_status(1)
    equal((st.job_id, st.msg_id, st.total_count, st.success_count, st.error_count, st.subject),
          (1, 7, 5, 3, 2, "견적서 2025-001"), "the job status")
    check(s.job_info(1, 2) and not s.job_info(99, 0), "job info")

    # Forty more destinations: the generator pages through 45 items.
    equal(s.send(many, "many", doc).job_id, 2, "the second job")
    seen = 0
    while seen < len(many):
        ev = s.wait_event(timeout=60)
        if ev is None:
            break
        seen += isinstance(ev, ravofax.SendResult) and ev.job_id == 2
    equal(seen, len(many), "results of the second job")
    jobs = list(s.jobs())
    equal([(j.job_id, j.sub_job_id, j.current_no) for j in jobs],
          [(1, i + 1, i + 1) for i in range(5)] + [(2, i + 1, i + 6) for i in range(40)], "every page of the job list")
    equal(len(s.job_list(32, 2)), 13, "the second page")

    mail = list(s.mail())
    equal([(m.msg_id, m.sender, m.pages, m.opened) for m in mail], [(1, "0299990000", 2, False)], "the mailbox")
    equal(len(s.new_mail()), 1, "new faxes")
    s.mark_opened(1)
    equal(s.new_mail(), [], "new faxes after opening")
    check(s.mailbox()[0].opened, "opened in the mailbox")
    e = refused(lambda: s.mark_opened(99))
    check(e is not None and e.code == ravofax.ERR_NO_DATA, "an unknown fax: %r" % e)
    e = refused(lambda: s.cancel(1, 1))
    check(e is not None and e.code == ravofax.ERR_NO_DATA, "cancel a delivered job: %r" % e)
    s.notify(True, "fax@example.com", False, "", True, "01012345678")
    s.resend(1, 1)
    ev = s.wait_event(timeout=60)
    check(isinstance(ev, ravofax.SendResult) and ev.job_id == 3 and ev.result_code == 0, "the resent job: %r" % ev)

try:
    s.job_list()
    check(False, "no module call on a closed session")
except RuntimeError:
    pass
equal(ravofax.lib().VelomaIsInit(), 0, "the library unloaded by close")

print("python_host: %d checks, %d failed" % (checks, failures))
sys.exit(1 if failures else 0)
