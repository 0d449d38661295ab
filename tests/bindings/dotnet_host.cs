// A .NET host through bindings/dotnet/RavoFax.cs, run under Mono against
// libRavoFax.so and the stand-in: the README's send, every result, the job
// list, the mailbox, the errors, the records' layout and the named codes.
// Main returns once the session is disposed; the test around it holds the
// process to ending by itself.
//   mono dotnet_host.exe RavoFax.h LIBDIR
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text.RegularExpressions;
using RavoFax;

static class DotnetHost
{
    static int s_checks;
    static int s_failures;

    static void Check(bool ok, string what)
    {
        s_checks++;
        if (ok) return;
        s_failures++;
        Console.WriteLine("FAIL: " + what);
    }

    static void Equal<T>(T got, T want, string what)
    {
        Check(EqualityComparer<T>.Default.Equals(got, want), what + ": " + got + ", expected " + want);
    }

    // Every RAVOFAX_ERR_X of the header as FaxError's PascalCase constant.
    static void NamedCodes(string header)
    {
        int seen = 0;
        foreach (Match m in Regex.Matches(File.ReadAllText(header), @"#define RAVOFAX_(OK|ERR_(\w+)) \(?(-?\d+)\)?"))
        {
            string c = m.Groups[2].Success ? m.Groups[2].Value : "OK";
            string name = string.Concat(c.Split('_').Select(w => w.Substring(0, 1) + w.Substring(1).ToLowerInvariant()));
            FieldInfo f = typeof(FaxError).GetField(name);
            Check(f != null, "FaxError." + name + " for RAVOFAX_" + m.Groups[1].Value);
            if (f != null) Equal((int)f.GetValue(null), int.Parse(m.Groups[3].Value), "FaxError." + name);
            seen++;
        }
        Equal(typeof(FaxError).GetFields().Length, seen, "FaxError constants, one per code of the header");
    }

    static void Layout()
    {
        Equal(Marshal.SizeOf(typeof(Native.tag_FAX_DEST_ADDR)), 70, "tag_FAX_DEST_ADDR");
        Equal(Marshal.SizeOf(typeof(Native.tag_FAX_JOBID_INFO)), 388, "tag_FAX_JOBID_INFO");
        Equal(Marshal.SizeOf(typeof(Native.tag_FAX_JOB_STATUS_INFO)), 316, "tag_FAX_JOB_STATUS_INFO");
        Equal(Marshal.SizeOf(typeof(Native.tag_FAX_MBN_INFO)), 80, "tag_FAX_MBN_INFO");
        Equal(Marshal.SizeOf(typeof(Native.tag_FAX_SEND_DETAIL_INFO)), 664, "tag_FAX_SEND_DETAIL_INFO");
        Equal(Marshal.SizeOf(typeof(Native.tag_FAX_RECV_DETAIL_INFO)), 648, "tag_FAX_RECV_DETAIL_INFO");
        Equal(Marshal.SizeOf(typeof(Native.FaxList)), 2 * IntPtr.Size, "list record");
        var offsets = new[] {
            Tuple.Create(typeof(Native.tag_FAX_DEST_ADDR), "szFaxNumber", 50),
            Tuple.Create(typeof(Native.tag_FAX_JOBID_INFO), "szSendTime", 264),
            Tuple.Create(typeof(Native.tag_FAX_JOBID_INFO), "szFaxNum", 284),
            Tuple.Create(typeof(Native.tag_FAX_JOBID_INFO), "szFeeNum", 304),
            Tuple.Create(typeof(Native.tag_FAX_JOBID_INFO), "szName", 324),
            Tuple.Create(typeof(Native.tag_FAX_JOBID_INFO), "nResult", 376),
            Tuple.Create(typeof(Native.tag_FAX_JOBID_INFO), "nTotal", 384),
            Tuple.Create(typeof(Native.tag_FAX_JOB_STATUS_INFO), "szSubject", 28),
            Tuple.Create(typeof(Native.tag_FAX_JOB_STATUS_INFO), "szSendTime", 284),
            Tuple.Create(typeof(Native.tag_FAX_JOB_STATUS_INFO), "nTotalCnt", 304),
            Tuple.Create(typeof(Native.tag_FAX_JOB_STATUS_INFO), "nErrorCnt", 312),
            Tuple.Create(typeof(Native.tag_FAX_MBN_INFO), "szRecvTime", 44),
            Tuple.Create(typeof(Native.tag_FAX_MBN_INFO), "nPages", 64),
            Tuple.Create(typeof(Native.tag_FAX_MBN_INFO), "nTotalNo", 76),
            Tuple.Create(typeof(Native.tag_FAX_SEND_DETAIL_INFO), "szDestAddr", 12),
            Tuple.Create(typeof(Native.tag_FAX_SEND_DETAIL_INFO), "nRetCode", 76),
            Tuple.Create(typeof(Native.tag_FAX_SEND_DETAIL_INFO), "nDuration", 120),
            Tuple.Create(typeof(Native.tag_FAX_SEND_DETAIL_INFO), "szRecvFile", 132),
            Tuple.Create(typeof(Native.tag_FAX_SEND_DETAIL_INFO), "szRecvId", 644),
            Tuple.Create(typeof(Native.tag_FAX_RECV_DETAIL_INFO), "nFee", 128),
            Tuple.Create(typeof(Native.tag_FAX_RECV_DETAIL_INFO), "nMsgId", 644),
            Tuple.Create(typeof(Native.FaxList), "pArray", IntPtr.Size),
        };
        foreach (var o in offsets)
            Equal(Marshal.OffsetOf(o.Item1, o.Item2).ToInt32(), o.Item3, o.Item1.Name + "." + o.Item2);
    }

    static RavoFaxException Refused(Action call)
    {
        try
        {
            call();
        }
        catch (RavoFaxException e)
        {
            return e;
        }
        return null;
    }

    static int Main(string[] args)
    {
        string header = args[0], libDir = args[1];
        string doc = Path.Combine(libDir, "doc.pdf");
        NamedCodes(header);
        Layout();

        RavoFaxException e = Refused(() => FaxSession.Open(Path.Combine(libDir, "nowhere"), "demo", "demo-session"));
        Check(e != null && e.Code == FaxError.ConfNotFound && e.Message.Contains("lumio.conf"),
              "no lumio.conf: 3602 with its message: " + e);
        e = Refused(() => FaxSession.Open(libDir, "demo", "wrong"));
        Check(e != null && e.Code == FaxError.Password, "a wrong session id: 17: " + e);

        // The README's send: five numbers whose outcomes differ.
        var to = new[] {
            new Destination("홍길동", "0212345678"), new Destination("김영희 (busy)", "0000000001"),
            new Destination("이철수 (partial)", "0000000005"), new Destination("박민수 (retry)", "0000000006"),
            new Destination("사무실", "0299990000"),
        };
        var want = new Dictionary<string, int[]> {  // result code, pages sent
            { "0212345678", new[] { 0, 2 } }, { "0000000001", new[] { 51, 0 } }, { "0000000005", new[] { 55, 1 } },
            { "0000000006", new[] { 0, 2 } }, { "0299990000", new[] { 0, 2 } },
        };
        using (FaxSession s = FaxSession.Open(libDir, "demo", "demo-session"))
        {
            bool refused = false;
            try
            {
                FaxSession.Open(libDir, "demo", "demo-session");
            }
            catch (InvalidOperationException)
            {
                refused = true;
            }
            Check(refused, "a second session while one is open");
            e = Refused(() => s.SetDestinations(new[] { to[0], to[0] }));
            Check(e != null && e.Code == FaxError.AlreadyRegistered && e.FaxMessage.Length > 0,
                  "a pair listed twice: 3700 with its message: " + e);

            Submission job = s.Send(to, "견적서 2025-001", doc, 7);
            Equal(job.JobId, 1, "job id");
            Equal(job.MsgId, 7, "message id");
            Equal(job.Pages, 2, "pages");
            Equal(s.Destinations().Count, 5, "destination list after the send");
            Equal(s.Destinations()[0].Name, "홍길동", "a CP949 name read back");

            var results = new Dictionary<string, SendResult>();
            ReceivedFax received = null;
            while (results.Count < 5 || received == null)
            {
                FaxEvent ev = s.WaitEvent(TimeSpan.FromSeconds(60));
                if (ev == null) break;
                var r = ev as SendResult;
                if (r != null)
                {
                    Check(!results.ContainsKey(r.Destination), "one result per destination: " + r.Destination);
                    results[r.Destination] = r;
                }
                else
                {
                    received = (ReceivedFax)ev;
                }
            }
            Equal(results.Count, 5, "send results");
            foreach (var w in want)
            {
                SendResult r;
                if (!results.TryGetValue(w.Key, out r)) continue;
                Equal(r.ResultCode, w.Value[0], w.Key + " result");
                Equal(r.Pages, w.Value[1], w.Key + " pages");
                Equal(r.Fee, w.Value[1] * 50, w.Key + " fee");
                Equal(r.JobId, 1, w.Key + " job");
                Check((r.RecvFile.Length > 0) == (w.Value[1] > 0), w.Key + " download address: " + r.RecvFile);
            }
            Check(received != null && received.Sender == "0299990000" && received.MsgId == 1 &&
                  received.Pages == 2 && received.JobId == 1 && received.SubJobId == 5, "the fax to the own number arrived");

            var jobs = s.AllJobs().ToList();
            Equal(jobs.Count, 5, "job list items");
            for (int i = 0; i < jobs.Count && i < to.Length; i++)
            {
                Equal(jobs[i].SubJobId, i + 1, "job list order");
                Equal(jobs[i].Name, to[i].Name, "job list name");
                Equal(jobs[i].FaxNumber, to[i].Number, "job list number");
                Equal(jobs[i].Result, want[to[i].Number][0], "job list result of " + to[i].Number);
                Equal(jobs[i].Subject, "견적서 2025-001", "job list subject");
                Equal(jobs[i].Total, 5, "job list total");
            }
            Equal(s.JobList(2, 3).Count, 1, "the last page of two lines");
            JobStatus st = s.JobStatusInfo(1);
            Check(st.JobId == 1 && st.MsgId == 7 && st.TotalCount == 5 && st.SuccessCount == 3 && st.ErrorCount == 2 &&
                  st.Subject == "견적서 2025-001", "job status");
            Check(s.JobInfo(1, 2) && !s.JobInfo(99, 0), "job info");

            var mail = s.AllMail().ToList();
            Check(mail.Count == 1 && mail[0].MsgId == 1 && mail[0].Sender == "0299990000" && mail[0].Pages == 2 &&
                  !mail[0].Opened, "the mailbox");
            Equal(s.NewMail().Count, 1, "new faxes");
            s.MarkOpened(1);
            Equal(s.NewMail().Count, 0, "new faxes after opening");
            Check(s.Mailbox()[0].Opened, "opened in the mailbox");
            e = Refused(() => s.MarkOpened(99));
            Check(e != null && e.Code == FaxError.NoData, "an unknown fax: 18: " + e);
            e = Refused(() => s.Cancel(1, 1));
            Check(e != null && e.Code == FaxError.NoData, "cancel a delivered job: 18: " + e);
            s.Notify(true, "fax@example.com", false, "", true, "01012345678");

            s.Resend(1, 1);
            FaxEvent again = s.WaitEvent(TimeSpan.FromSeconds(60));
            Check(again is SendResult && again.JobId == 2 && again.ResultCode == 0, "the resent job's result");
        }
        e = Refused(() => { using (FaxSession s = FaxSession.Open(libDir, "demo", "demo-session")) s.Cancel(99, 0); });
        Check(e != null && e.Code == FaxError.NoData, "a second session after the first: " + e);
        Equal(Native.VelomaIsInit(), 0, "the library unloaded by Dispose");

        Console.WriteLine("dotnet_host: " + s_checks + " checks, " + s_failures + " failed");
        return s_failures == 0 ? 0 : 1;
    }
}
