// Job and mailbox queries: pages of sent jobs and received faxes, the status
// of one job, the mailbox call and the notification settings.
#pragma once

#include "RavoFax.h"
#include "client/client.h"

namespace ravofax::query {

// A page of sent jobs (up to 32); the array hung on the host's record comes
// back through VelomaFreeList.
int JobList(CVelomaFaxClient& c, int nPageLines, int nPageIndex, const char* szStartTime, const char* szEndTime,
            tag_FAX_JOBID_LIST* pJobIdList);
// One item text of the job list into its record.
int GetJobIDInfo(CVelomaFaxClient& c, tag_FAX_JOBID_INFO* pInfo, char* szJobInfo);

int JobInfo(CVelomaFaxClient& c, int nJobId, int nSubJobId);
int JobStatusInfo(CVelomaFaxClient& c, int nJobId, tag_FAX_JOB_STATUS_INFO* pJobStatusInfo);
int GetJobStatusInfo(CVelomaFaxClient& c, tag_FAX_JOB_STATUS_INFO* pInfo, char* szJobInfo);

// Pages of the mailbox: the new faxes, or all in a range.
int MbnNew(CVelomaFaxClient& c, int nPageLines, int nPageIndex, const char* szStartTime, const char* szEndTime,
           tag_FAX_MBN_INFO_LIST* pMbnInfoList);
int MbnList(CVelomaFaxClient& c, int nPageLines, int nPageIndex, int nStartTime, int nEndTime,
            tag_FAX_MBN_INFO_LIST* pMbnInfoList);
int MbnInfo(CVelomaFaxClient& c, int nMbnArg);
int GetMbnInfo(CVelomaFaxClient& c, tag_FAX_MBN_INFO* pInfo, char* szMbnInfo);

// Notification by e-mail, SMS and mobile phone, passed to the service as given.
int Config(CVelomaFaxClient& c, int nUseInfoMail, const char* szMail, int nUseInfoSms, const char* szSms,
           int nUseInfoMobile, const char* szMobile);

}  // namespace ravofax::query
